#include "presentation/binding_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

using namespace soltara::presentation;

// The figures other parts rely on: the INI file has 176 keys, the limit read stores 129 pairs
// from 149 value entries, and only entries 90-98 and 170-177 carry import flags.
TEST(BindingTable, ShapeOfTheTable)
{
    const auto table = bindingTable();
    ASSERT_EQ(table.size(), 178u);

    std::set<std::string> labels;
    std::set<std::pair<std::uint32_t, int>> valuePairs;
    int valueEntries = 0;
    int withAccessibleName = 0;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto& entry = table[i];
        EXPECT_EQ(entry.number, static_cast<int>(i) + 1);
        EXPECT_NE(entry.ParID, 0u);
        EXPECT_GE(entry.Inst, 1);
        EXPECT_LE(entry.Inst, 3);
        labels.insert(entry.labelName);
        if (entry.isValueEntry()) {
            ++valueEntries;
            valuePairs.insert({entry.ParID, entry.Inst});
            EXPECT_NE(entry.Factor, 0.0) << entry.labelName;
        }
        EXPECT_EQ(entry.serialNumberGuarded, entry.number >= 90 && entry.number <= 98) << entry.number;
        EXPECT_EQ(entry.neverImported, entry.number >= 170 && entry.number <= 177) << entry.number;
        withAccessibleName += entry.accessibleName != nullptr;
    }
    EXPECT_EQ(labels.size(), 176u);
    EXPECT_EQ(valueEntries, 149);
    EXPECT_EQ(valuePairs.size(), 129u);
    EXPECT_EQ(withAccessibleName, 15);
}

TEST(BindingTable, EntryControlNames)
{
    const auto table = bindingTable();
    EXPECT_EQ(table[50].entryControlName(), "textBox_PAR_TEC1_Set_I");
    EXPECT_EQ(table[48].entryControlName(), "comboBox_PAR_TEC1_MODE");
    EXPECT_EQ(table[0].entryControlName(), "");
    EXPECT_EQ(table[42].Factor, -1.0) << "the control frequency is shown as the reciprocal";
    EXPECT_EQ(table[57].NbDeci, BindingEntry::kGeneral);
    EXPECT_EQ(table[112].Factor, 1000000.0);
}
