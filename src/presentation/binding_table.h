#pragma once

#include <cstdint>
#include <span>

#include <QString>

namespace soltara::presentation {

enum class EntryKind {
    Monitored,  ///< value entry without text box: read only
    Value,      ///< value entry with a text box
    Choice,     ///< choice entry with a drop-down list
};

/// One row of the table that binds device parameters to window controls. The label's name is
/// also the INI key; the entry control is "textBox_" or "comboBox_" + the same suffix.
struct BindingEntry
{
    static constexpr int kGeneral = -1;  ///< `NbDeci` for the general number format

    int number;  ///< position in the processing order, from 1
    std::uint32_t ParID;
    std::uint8_t Inst;
    const char* labelName;
    EntryKind kind;
    double Factor;               ///< display value = device value x Factor (value entries)
    int NbDeci;                  ///< decimals shown, or kGeneral
    bool serialNumberGuarded;    ///< imported only into the device the file came from
    bool neverImported;          ///< the INI import never loads it
    const char* accessibleName;  ///< monitor-log column name, or nullptr

    bool hasTextBox() const { return kind == EntryKind::Value; }
    bool isValueEntry() const { return kind != EntryKind::Choice; }
    /// "textBox_..." or "comboBox_..." for entries with an entry control, else empty.
    QString entryControlName() const;
};

/// The 178 binding entries in processing order.
std::span<const BindingEntry> bindingTable();

}  // namespace soltara::presentation
