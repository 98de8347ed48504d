/*
 * Checks the static binding table for the properties that other code takes for granted:
 * consecutive numbers, usable ids, instances and factors, derived control names, and the rows with
 * import restrictions. The checks run over the real table, so adding, removing or moving a row can
 * fail them and calls for a deliberate update of the figures here.
 */
#include "presentation/binding_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace soltara::presentation;

// The figures other parts rely on: the INI file has 176 keys, the limit read stores 129 pairs
// from 149 value entries.
TEST(BindingTable, ShapeOfTheTable)
{
    const auto table = bindingTable();
    ASSERT_EQ(table.size(), 178u);

    std::set<std::string> labels;
    // Several value entries may show the same parameter and instance. The set folds them together,
    // which is how 149 entries come down to 129 pairs.
    std::set<std::pair<std::uint32_t, int>> valuePairs;
    int valueEntries = 0;
    int withAccessibleName = 0;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto& entry = table[i];
        // Numbers count from 1 and follow the row order, so row 0 carries number 1.
        EXPECT_EQ(entry.number, static_cast<int>(i) + 1);
        EXPECT_NE(entry.ParID, 0u);
        EXPECT_GE(entry.Inst, 1);
        EXPECT_LE(entry.Inst, 3);
        labels.insert(entry.labelName);
        if (entry.isValueEntry()) {
            ++valueEntries;
            valuePairs.insert({entry.ParID, entry.Inst});
            // A typed value is divided by the factor before it is sent, so zero would leave no
            // usable result.
            EXPECT_NE(entry.Factor, 0.0) << entry.labelName;
        }
        withAccessibleName += entry.accessibleName != nullptr;
    }
    // Two fewer than the 178 rows, because labels repeat.
    EXPECT_EQ(labels.size(), 176u);
    EXPECT_EQ(valueEntries, 149);
    EXPECT_EQ(valuePairs.size(), 129u);
    EXPECT_EQ(withAccessibleName, 15);
}

TEST(BindingTable, EntryControlNames)
{
    const auto table = bindingTable();
    // Indexes count from 0, so this is the entry with number 51. Its prefix and the one in the
    // next line show that the control name depends on the kind of entry.
    EXPECT_EQ(table[50].entryControlName(), "textBox_PAR_TEC1_Set_I");
    EXPECT_EQ(table[48].entryControlName(), "comboBox_PAR_TEC1_MODE");
    // An entry without an entry control gives an empty name, not a made-up one.
    EXPECT_EQ(table[0].entryControlName(), "");
    EXPECT_EQ(table[42].Factor, -1.0) << "the control frequency is shown as the reciprocal";
    EXPECT_EQ(table[57].NbDeci, BindingEntry::kGeneral);
    EXPECT_EQ(table[112].Factor, 1000000.0);
}

// The INI import decides by these columns alone, so the rows that carry them are pinned here.
TEST(BindingTable, ImportColumns)
{
    const std::vector<std::string> guarded = {
        "label_TempMeasCh1PGAGain", "label_PAR_TOBJ_PGA_BYPASS1", "label_TempMeasCh1_ISource",
        "label_PAR_TOBJ_IOUT21",    "label_PAR_TOBJ_MEAS_TYPE1",  "label_PAR_VEXA_TOBJ_RV1",
        "label_PAR_TO1_ADCADJ_A0",  "label_PAR_TO1_ADCADJ_A1",    "label_PAR_TOBJ_RP1",
    };
    const std::vector<std::string> neverImported = {
        "label_PAR_VER_HW_SERNR",  "label_PAR_VER_HW_VERSION",     "label_PAR_DEVICE_TYPE",
        "label_PAR_HW_TEST_MODE",  "label_PAR_OUTPUT_POWER_LIMIT", "label_PAR_MIN_FW_VERSION",
        "label_PAR_IN_VOLT_RANGE", "label_PAR_IGNORE_BRANCH_ID",
    };
    // The names are gathered in table order and compared as vectors, so a swapped pair of rows
    // fails just like a missing one.
    std::vector<std::string> guardedRows;
    std::vector<std::string> neverImportedRows;
    for (const auto& entry : bindingTable()) {
        if (entry.serialNumberGuarded) {
            guardedRows.emplace_back(entry.labelName);
        }
        if (entry.neverImported) {
            neverImportedRows.emplace_back(entry.labelName);
        }
    }
    EXPECT_EQ(guardedRows, guarded);
    EXPECT_EQ(neverImportedRows, neverImported);
}
