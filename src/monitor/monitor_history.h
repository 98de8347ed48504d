#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QString>

namespace soltara::monitor {

/// The monitored values over time: named columns in the order first seen, one row per logging
/// interval, the oldest rows dropped beyond a bound.
///
/// A day of rows must stay small, so every cell is one 64-bit word: a time as local seconds, a
/// number as its decimal digits with sign, decimal places and exponent (so that the exact text the
/// label showed comes back, with the regional decimal separator), or the index of an interned text
/// for a number written in an unusual form. Rows lie back to back in one queue of words.
class MonitorHistory
{
public:
    static constexpr std::size_t kDefaultMaxRows = 86400;  ///< 24 hours at one row per second

    explicit MonitorHistory(std::size_t maxRows = kDefaultMaxRows);

    std::size_t maxRows() const { return maxRows_; }

    int columnCount() const { return static_cast<int>(columns_.size()); }
    const QString& columnName(int column) const { return columns_.at(static_cast<std::size_t>(column)); }
    /// The column's index, or -1.
    int columnIndex(const QString& name) const { return index_.value(name, -1); }
    /// Adds a column unless it exists; its index either way.
    int addColumn(const QString& name);

    /// Starts the row that the values go to until appendRow; its "Time" cell (the column is added when
    /// missing) holds `localTime` to the second.
    void startRow(const QDateTime& localTime);
    bool rowStarted() const { return rowStarted_; }
    /// Stores `text` in the started row, or an empty cell when it does not read as a number in
    /// `locale`. Without a started row only the column is added.
    void setValue(const QString& column, const QString& text, const QLocale& locale = QLocale());
    /// Appends the started row; returns how many of the oldest rows were dropped to keep the bound.
    std::size_t appendRow();
    void dropOldestRows(std::size_t count);

    std::size_t rowCount() const { return rowCount_; }
    /// The cell as text: the time as "YYYY-MM-DD hh:mm:ss", a number as the label showed it (with
    /// `locale`'s decimal separator), empty when the row has no value there.
    QString text(std::size_t row, int column, const QLocale& locale = QLocale()) const;

    /// Removes every row; the columns stay.
    void clearRows();

    /// The rows as CSV: the columns (all, or those not beginning with "_") joined by ";", every line
    /// ending CR LF, UTF-8 without BOM.
    QByteArray toCsv(bool allColumns, const QLocale& locale = QLocale()) const;

private:
    std::uint64_t encodeNumber(const QString& text, const QLocale& locale);
    QString decode(std::uint64_t cell, const QLocale& locale) const;
    void widenRows();
    void compactTexts();

    std::size_t maxRows_;
    std::vector<QString> columns_;
    QHash<QString, int> index_;

    std::size_t stride_ = 0;  ///< words per stored row; rows are widened when columns were added
    std::size_t rowCount_ = 0;
    std::deque<std::uint64_t> cells_;
    std::vector<std::uint64_t> started_;
    bool rowStarted_ = false;

    // Numbers whose text the compact form cannot give back (such as "007" or "1e5").
    std::vector<QString> texts_;
    QHash<QString, std::uint32_t> textIndex_;
    std::size_t textLimit_ = 4096;  ///< texts kept before the ones of dropped rows are let go
};

}  // namespace soltara::monitor
