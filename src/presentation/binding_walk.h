#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <QColor>
#include <QString>
#include <QStringList>

#include "common/controls.h"
#include "common/required_slots.h"
#include "presentation/binding_table.h"
#include "presentation/bulk_read.h"

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace soltara::link {
class DeviceLink;
struct Failure;
}  // namespace soltara::link
namespace soltara::params {
class LimitCache;
class ParameterCommands;
}  // namespace soltara::params

namespace soltara::presentation {

/// What the walk hands to the configuration files, the monitor log and the settings dump. The
/// features that own those fill them; an empty function does nothing, and requireComplete names the
/// ones whose feature exists but left them empty.
struct WalkHooks
{
    /// Mode 5: load the entry control from the INI file.
    std::function<void(const BindingEntry&, QLabel* label, QWidget* entryControl)> loadFromIni;
    /// Mode 6: save the label to the INI file.
    std::function<void(const BindingEntry&, QLabel* label, QWidget* entryControl)> saveToIni;
    /// Mode 5: whether the INI file holds the connected device's serial number.
    std::function<bool()> isSerialNumberEqual;
    /// Mode 7: one monitored value for the monitor log.
    std::function<void(const QString& column, const QString& value)> addMonitorValue;
    /// Mode 10: one pending value for the settings dump.
    std::function<void(std::uint32_t ParID, std::uint8_t Inst, std::uint32_t value)> addDumpValue;
    /// The closing step of every walk: the pending self-check trigger.
    std::function<void()> afterWalk;

    std::vector<SlotState> slotStates() const;
    void requireComplete() const { requireFilled("binding walk hook", slotStates()); }
};

/// Walks the binding table and applies one mode to every entry: read the configuration (0),
/// write pending values (1), closing steps only (2), poll monitored values (4), INI import (5)
/// and export (6), monitor log (7), range colouring (8), limits (9), settings dump (10).
class BindingWalk
{
public:
    enum Mode {
        Read = 0,
        Write = 1,
        Nothing = 2,
        Poll = 4,
        IniImport = 5,
        IniExport = 6,
        MonitorLog = 7,
        Validate = 8,
        Limits = 9,
        Dump = 10
    };

    /// Resolves every entry's controls by name; throws when one is missing or of another kind.
    BindingWalk(const Controls& controls, link::DeviceLink& link, params::ParameterCommands& commands,
                params::LimitCache& limits, WalkHooks hooks = {});

    void PAR_Config(int iMode);
    void PAR_Config(Mode mode) { PAR_Config(static_cast<int>(mode)); }

    /// The hooks, for the features that fill them after the walk is built.
    WalkHooks& walkHooks() { return hooks; }

    /// The label of a table entry (by value-label name), or nullptr.
    QLabel* label(const QString& name) const;

    /// How a write walk that reached the device ended: which one it was (counted from 1) and the
    /// entries the device turned down.
    struct WriteReport
    {
        std::uint64_t number = 0;
        QStringList refused;
    };
    const WriteReport& lastWrite() const { return lastWriteReport; }

    /// Whether an entry control holds a value not yet written: typed text, or a chosen item.
    bool hasPendingValues() const;
    /// Empties every entry control, so that nothing typed for one device reaches another.
    void dropPendingValues();

private:
    struct Bound
    {
        const BindingEntry* entry;
        QLabel* label;
        QLineEdit* textBox;
        QComboBox* comboBox;
    };

    bool PAR_TextB(int iMode, const Bound& bound);
    /// After a failed write: true (stop the walk) for a lost link; a refusal is noted for the
    /// message after the walk.
    bool refusedWrite(const BindingEntry& entry, const link::Failure& failure);
    bool PAR_Combo(int iMode, const Bound& bound);

    std::vector<Bound> entries;
    link::DeviceLink& link;
    params::ParameterCommands& commands;
    params::LimitCache& limits;
    BulkRead bulk;
    WalkHooks hooks;
    QLabel* statusLabel;
    QLabel* errorNumberLabel;
    QLabel* errorDescription;
    QLabel* errorDescription2;
    QAbstractButton* importExpertSettings;
    QColor windowColour;        ///< the normal background of text boxes
    QStringList refusedWrites;  ///< the entries the device turned down in the current write
    WriteReport lastWriteReport;
};

}  // namespace soltara::presentation
