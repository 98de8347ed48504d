#pragma once

#include <cstdint>
#include <functional>

#include <QString>
#include <QStringList>

#include "presentation/bulk_read.h"

namespace soltara::link {
class DeviceLink;
struct Failure;
}  // namespace soltara::link
namespace soltara::params {
class LimitCache;
class ParameterCommands;
}  // namespace soltara::params

namespace soltara::presentation {

class ParameterSet;
struct ParameterEntry;

/// The status line a walk reports on while it blocks the window.
class StatusLine
{
public:
    virtual ~StatusLine() = default;
    virtual QString text() const = 0;
    /// Shows the text at once: the requests that follow keep the event loop from painting it.
    virtual void show(const QString& text) = 0;
};

/// The walks over the parameter set that talk to the device: read the configuration or the monitored
/// values, read the limits, check and write the pending values. Every walk ends with `endWalk`.
class ParameterWalks
{
public:
    /// `onWalkEnd` runs at the end of every walk (the pending self-check trigger).
    ParameterWalks(ParameterSet& set, link::DeviceLink& link, params::ParameterCommands& commands,
                   params::LimitCache& limits, StatusLine& status, std::function<void()> onWalkEnd);

    /// Reads every entry's value.
    void readConfiguration();
    /// Reads the monitored entries (those without a "New" value) and the error description.
    void pollMonitored();
    /// Writes every pending value; the ones the device turns down stay pending and are reported.
    void writePending();
    /// Checks every pending value against its limits.
    void validatePending();
    /// Reads the limits of every value entry into the limit cache.
    void readLimits();
    /// The closing step of every walk, on its own.
    void endWalk();

    /// How a write walk that reached the device ended: which one it was (counted from 1) and the
    /// entries the device turned down.
    struct WriteReport
    {
        std::uint64_t number = 0;
        QStringList refused;
    };
    const WriteReport& lastWrite() const { return lastWriteReport; }

private:
    enum class Kind { Read, Poll, Write, Other };

    /// Runs `body` with the walk's status text, the bulk read after it and the closing step.
    template <class Body>
    void walk(Kind kind, Body body);
    /// After a failed write: true (stop the walk) for a lost link; a refusal is noted for the
    /// message after the walk.
    bool refusedWrite(const ParameterEntry& entry, const link::Failure& failure);
    bool writeEntry(std::size_t index);

    ParameterSet& set;
    link::DeviceLink& link;
    params::ParameterCommands& commands;
    params::LimitCache& limits;
    StatusLine& status;
    std::function<void()> onWalkEnd;
    BulkRead bulk;
    QStringList refusedWrites;  ///< the entries the device turned down in the current write
    WriteReport lastWriteReport;
};

}  // namespace soltara::presentation
