#pragma once

#include <cstdint>
#include <map>
#include <string_view>

namespace soltara::sim {

/// A firmware image as the Intel HEX records of a download build it: the bytes by address. The
/// records come a few at a time, whole and without line ends between them.
class HexImage
{
public:
    enum class Fault { None, MissingStart, Truncated, BadHex, BadChecksum, BadRecord, AfterEnd };

    /// Takes the records of `text` one after the other. At the first faulty one it stops: that
    /// record and the rest of `text` are not taken.
    Fault add(std::string_view text);
    void clear();

    bool isComplete() const { return complete_; }  ///< the end-of-file record came
    int recordCount() const { return records_; }   ///< records taken, the end-of-file one included
    const std::map<std::uint32_t, std::uint8_t>& bytes() const { return bytes_; }

private:
    /// Takes the record at the start of `text`; on success `length` is its number of characters.
    Fault addRecord(std::string_view text, std::size_t& length);

    std::map<std::uint32_t, std::uint8_t> bytes_;
    std::uint32_t base_ = 0;  ///< from the last extended address record
    int records_ = 0;
    bool complete_ = false;
};

}  // namespace soltara::sim
