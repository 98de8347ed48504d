#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include "params/parameter_payloads.h"
#include "presentation/binding_table.h"
#include "presentation/typed_value.h"

namespace soltara::params {
class LimitCache;
}

namespace soltara::presentation {

/// How the pending value of a value entry compares with the parameter's limits.
enum class Validation {
    None,          ///< nothing pending, or not yet checked
    WithinLimits,  ///< a write sends it as typed (after rounding)
    OutOfRange,    ///< a write would clamp it, or it is no number
};

/// One binding-table row as data: what the device holds, what is waiting to be written, and how the
/// waiting value fares against the parameter's limits.
struct ParameterEntry
{
    const BindingEntry* binding = nullptr;
    /// Choice entries: the items, the empty "no change" item first; item k+1 stands for device value k.
    QStringList choices;
    QString shown;      ///< the "Actual" value as displayed (rounded to the entry's decimals)
    QString fullValue;  ///< the same in full precision; null until the device's value is known
    /// Value entries: the typed "New" value, empty for none. It is kept as typed (regional format) and
    /// converted only when written or dumped.
    QString pendingText;
    int pendingChoice = 0;  ///< choice entries: the chosen item, 0 for none
    Validation validation = Validation::None;
    std::uint64_t lastRead = 0;  ///< the read walk that last set `shown` from the device; 0 never

    QString name() const { return QLatin1String(binding->labelName); }
    bool hasPendingValue() const;
};

/// The device configuration the window, the files and the remote interface work on: one entry per
/// binding-table row, keyed by its value label's name (the INI key), plus a few values the program
/// reports itself (device status, unique id, error description). The window is one view of it.
class ParameterSet : public QObject
{
    Q_OBJECT

public:
    explicit ParameterSet(const params::LimitCache& limits, QObject* parent = nullptr);

    std::size_t size() const { return entries.size(); }
    const ParameterEntry& at(std::size_t index) const { return entries[index]; }
    /// The entry of a value label (or of its "textBox_"/"comboBox_" entry control), or nothing.
    std::optional<std::size_t> indexOf(const QString& name) const;
    const ParameterEntry* find(const QString& name) const;

    /// The limits the cache holds for the entry's parameter.
    params::sParLimits limits(std::size_t index) const;

    // The device's value.
    void setShown(std::size_t index, const QString& shown, const QString& fullValue);
    /// Shows 32 bits read from the device: formatted for a value entry, the item for a choice entry
    /// ("ERROR!" when there is none for it).
    void showDeviceValue(std::size_t index, std::uint32_t raw);
    /// Counts a walk that reads from the device: the entries it shows carry its number.
    void beginRead() { ++readCount; }

    // The pending value.
    void setPendingText(std::size_t index, const QString& text);
    void setPendingChoice(std::size_t index, int item);
    /// Chooses the item with exactly this text, when there is one; whether the choice now has it.
    bool choosePendingItem(std::size_t index, const QString& text);
    void clearPending(std::size_t index);
    bool hasPendingValues() const;
    /// Forgets every pending value, so that nothing typed for one device reaches another.
    void dropPendingValues();
    /// Replaces a choice entry's items; a pending choice stays on the item with its text, if any.
    void setChoices(std::size_t index, const QStringList& items);

    /// Checks the pending text against the limits. A parameter whose type is not known yet keeps its
    /// last result.
    void validate(std::size_t index);
    /// The 32 bits a write (or dump) would send for the pending text, clamped to the limits.
    std::optional<std::uint32_t> valueToSend(std::size_t index, Rounding rounding) const;

    /// Values the program reports about the device beyond the table (by label name); null when unset.
    QString reported(const QString& name) const { return reportedValues.value(name); }
    void report(const QString& name, const QString& value);

signals:
    void shownChanged(int index);
    void pendingChanged(int index);
    void validationChanged(int index);
    void choicesChanged(int index);
    void reportChanged(const QString& name);

private:
    void setValidation(std::size_t index, Validation validation);

    const params::LimitCache& limitCache;
    std::vector<ParameterEntry> entries;
    QHash<QString, std::size_t> byName;
    QHash<QString, QString> reportedValues;
    std::uint64_t readCount = 0;
};

}  // namespace soltara::presentation
