// The history's storage: the exact text back from the compact cells, columns that come late, the
// bound, clearing, the CSV form and the table model.
#include "monitor/monitor_history.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>

#include "monitor/monitor_history_model.h"

namespace soltara::monitor {
namespace {

// Rows are given their time by the caller here, so no clock is needed; the tests add whole seconds
// to this.
const QDateTime kStart(QDate(2024, 3, 5), QTime(14, 7, 9));

// The two locales differ in the decimal sign: "25.123" is a number in the first and none in the
// second, and "25,123" the other way round.
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);
const QLocale kGerman(QLocale::German, QLocale::Germany);

TEST(MonitorHistory, CellsGiveBackTheShownTextOrNothingForNonNumbers)
{
    struct Case
    {
        const QLocale* locale;
        const char* shown;
        const char* stored;
    };
    // Texts that a plain double would not give back as typed are the point here: the trailing zero
    // of "12.50", the sign of "-0.000", the leading zeros of "007" and the small e of "1e5". What
    // is no number in the given locale comes back empty.
    const Case cases[] = {
        {&kEnglish, "25.123", "25.123"},
        {&kEnglish, "12.50", "12.50"},
        {&kEnglish, "-0.5", "-0.5"},
        {&kEnglish, "0", "0"},
        {&kEnglish, "0.005", "0.005"},
        {&kEnglish, "-0.000", "-0.000"},
        {&kEnglish, "4294967295", "4294967295"},
        {&kEnglish, "123456789012345", "123456789012345"},
        {&kEnglish, "1.234568E-05", "1.234568E-05"},
        {&kEnglish, "-2.5E+100", "-2.5E+100"},
        {&kEnglish, "123456789012345678901", "123456789012345678901"},  // beyond 64 bits
        {&kEnglish, "007", "007"},
        {&kEnglish, "1e5", "1e5"},
        {&kEnglish, "NA", ""},
        {&kEnglish, "Typ Err", ""},
        {&kEnglish, "", ""},
        {&kEnglish, "1,500", ""},  // a group separator is no number here
        {&kEnglish, "25,1", ""},
        {&kGerman, "25,123", "25,123"},
        {&kGerman, "-1,5", "-1,5"},
        {&kGerman, "1,234568E-05", "1,234568E-05"},
        {&kGerman, "25.123", ""},
    };
    MonitorHistory history;
    history.startRow(kStart);
    int k = 0;
    for (const Case& c : cases) {
        // Each case gets a column of its own, named by its number, and all share a single row.
        // Different kinds of cells thus stand side by side and must not disturb one another.
        history.setValue(QString::number(k++), QString::fromLatin1(c.shown), *c.locale);
    }
    history.appendRow();
    k = 0;
    for (const Case& c : cases) {
        const int column = history.columnIndex(QString::number(k++));
        // The text is read back with the locale it was stored with; the decimal sign would
        // otherwise not have to match.
        EXPECT_EQ(history.text(0, column, *c.locale), QString::fromLatin1(c.stored))
            << c.shown << " in " << c.locale->name().toStdString();
    }
    EXPECT_EQ(history.text(0, history.columnIndex("Time")), "2024-03-05 14:07:09");
}

TEST(MonitorHistory, ColumnsKeepTheirFirstOrderAndCellsOfLaterColumnsAreEmpty)
{
    MonitorHistory history;
    // The 9 is lost, as row 0 shows below with an empty first cell, but column A now exists and
    // even stands before Time, which only comes with startRow.
    history.setValue("A", "9");  // no row started: only the column
    history.startRow(kStart);
    history.setValue("B", "1");
    history.appendRow();
    history.startRow(kStart.addSecs(1));
    // The values arrive in the order C, B, A, yet each goes to its own column: the order of
    // columns is fixed by first use and not by the current row.
    history.setValue("C", "3");
    history.setValue("B", "2");
    history.setValue("A", "4");
    history.appendRow();

    ASSERT_EQ(history.columnCount(), 4);
    EXPECT_EQ(QStringList({history.columnName(0), history.columnName(1), history.columnName(2),
                           history.columnName(3)}),
              QStringList({"A", "Time", "B", "C"}));
    ASSERT_EQ(history.rowCount(), 2u);
    const auto row = [&](std::size_t r) {
        QStringList cells;
        for (int c = 0; c < history.columnCount(); ++c) {
            cells << history.text(r, c);
        }
        return cells;
    };
    // Column C did not exist when this row was written. Its cell must read as empty and not as a
    // value of some other column.
    EXPECT_EQ(row(0), QStringList({"", "2024-03-05 14:07:09", "1", ""}));
    EXPECT_EQ(row(1), QStringList({"4", "2024-03-05 14:07:10", "2", "3"}));
}

TEST(MonitorHistory, TheBoundDropsTheOldestRows)
{
    MonitorHistory history(3);
    for (int k = 0; k < 5; ++k) {
        history.startRow(kStart.addSecs(k));
        history.setValue("V", QString::number(k));
        // appendRow returns how many rows it dropped: none for the first three, then one each
        // time.
        EXPECT_EQ(history.appendRow(), k < 3 ? 0u : 1u);
    }
    ASSERT_EQ(history.rowCount(), 3u);
    // Row 0 is the oldest row kept, so the indices move when rows drop out. Rows 2, 3 and 4
    // remain, and the first of them was stamped two seconds after the start.
    EXPECT_EQ(history.text(0, 0), "2024-03-05 14:07:11");
    EXPECT_EQ(history.text(0, 1), "2");
    EXPECT_EQ(history.text(2, 1), "4");
}

TEST(MonitorHistory, InternedTextsOfDroppedRowsAreLetGoWithoutMixingUpTheKeptOnes)
{
    MonitorHistory history(10);
    constexpr int kRows = 9000;  // twice past the point where the unused texts are let go
    for (int k = 0; k < kRows; ++k) {
        history.startRow(kStart.addSecs(k));
        // Each text is different, "000" up to "008999", so texts are not shared between rows and
        // those of dropped rows really fall out of use.
        history.setValue("V", "00" + QString::number(k));
        history.appendRow();
    }
    for (std::size_t row = 0; row < history.rowCount(); ++row) {
        // The last ten rows are left, so row 0 must read "008990" and row 9 "008999". A cell that
        // pointed to a wrong text after the clean-up would show here.
        EXPECT_EQ(history.text(row, 1), "00" + QString::number(kRows - 10 + int(row)));
    }
}

TEST(MonitorHistory, CsvHasTheChosenColumnsInEveryRow)
{
    MonitorHistory history;
    history.startRow(kStart);
    history.setValue("Temp", "25.5", kEnglish);
    history.setValue("_label_X", "7", kEnglish);
    history.setValue("Error", "NA", kEnglish);
    history.appendRow();
    history.startRow(kStart.addSecs(5));
    history.setValue("Temp", "-1.25", kEnglish);
    history.setValue("_label_X", "8", kEnglish);
    history.setValue("Error", "3", kEnglish);
    history.appendRow();

    // False leaves out the columns whose names start with an underscore. The "NA" became an empty
    // cell, so its row ends with a separator; the field is there but has no text.
    EXPECT_EQ(history.toCsv(false, kEnglish),
              "Time;Temp;Error\r\n"
              "2024-03-05 14:07:09;25.5;\r\n"
              "2024-03-05 14:07:14;-1.25;3\r\n");
    EXPECT_EQ(history.toCsv(true, kEnglish),
              "Time;Temp;_label_X;Error\r\n"
              "2024-03-05 14:07:09;25.5;7;\r\n"
              "2024-03-05 14:07:14;-1.25;8;3\r\n");

    history.clearRows();
    EXPECT_EQ(history.columnCount(), 4);
    EXPECT_EQ(history.toCsv(false, kEnglish), "Time;Temp;Error\r\n");
}

TEST(MonitorHistoryModel, FollowsTheHistoryThroughRowsColumnsTheBoundAndClearing)
{
    MonitorHistoryModel model(2);
    // The tester listens to the model's signals and checks them against its contents after each
    // change. It is attached while the model is empty so that it sees every insertion. In Fatal
    // mode an inconsistency aborts the whole process instead of failing one test.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    for (int k = 0; k < 4; ++k) {
        model.startRow(kStart.addSecs(k));
        model.setValue("V", QString::number(k));
        // The third row brings a new column and also exceeds the bound of two, so columns and rows
        // change within the same step.
        if (k == 2) {
            model.setValue("W", "1.5");
        }
        model.appendRow();
    }
    ASSERT_EQ(model.rowCount(), 2);
    ASSERT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), "W");
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), "2024-03-05 14:07:11");
    // The row with the 1.5 is now the older of the two kept. The newer one never set W and
    // therefore shows an empty cell there.
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), "1.5");
    EXPECT_EQ(model.data(model.index(1, 2)).toString(), "");
    EXPECT_FALSE(model.flags(model.index(0, 1)).testFlag(Qt::ItemIsEditable));

    model.clearRows();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 3);
}

}  // namespace
}  // namespace soltara::monitor
