#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include <QString>

namespace soltara::link {

/// Why a request brought no usable answer. Only `NoAnswer` ends the connection (`CommError`); a
/// refusal or a garbled answer concerns that one request and keeps the link.
struct Failure
{
    enum Kind {
        NoAnswer,  ///< no link, no valid answer in time, or the transport broke
        Refused,   ///< the device answered with its error answer
        Garbled,   ///< an answer came but its fields cannot be read
    };
    Kind kind = NoAnswer;
    std::optional<std::uint8_t> refusalCode;  ///< the device's error code of a refusal, when readable

    bool endsLink() const { return kind == NoAnswer; }
    /// A short text for messages and replies, e.g. "refused by the device (error code 2)".
    QString text() const;

    friend bool operator==(const Failure&, const Failure&) = default;
};

/// A request's value, or the one reason it has none.
template <typename T>
class Result
{
public:
    Result(T value) : value_(std::move(value)) {}                          // NOLINT: implicit by design
    Result(Failure failure) : failure_(failure) {}                         // NOLINT: implicit by design
    Result(Failure::Kind kind) : failure_(Failure{kind, std::nullopt}) {}  // NOLINT

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }
    const T& operator*() const& { return *value_; }
    T&& operator*() && { return std::move(*value_); }
    const T* operator->() const { return &*value_; }
    /// Why there is no value; meaningful only when !ok().
    const Failure& failure() const { return failure_; }
    /// The value, or nothing: for callers to whom every failure means the same.
    std::optional<T> value() const { return value_; }

    /// The same failure carried over to a result of another type.
    template <typename U>
    Result<U> failedAs() const
    {
        return Result<U>(failure_);
    }

private:
    std::optional<T> value_;
    Failure failure_;
};

/// What a write brings back: done, or why not.
struct Done
{
};
using WriteResult = Result<Done>;

}  // namespace soltara::link
