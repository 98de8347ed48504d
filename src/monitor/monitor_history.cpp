/*
 * Keeps the recorded rows as 64-bit cells in one flat sequence, `stride_` cells per row, and turns
 * them back into text or CSV. `startRow` opens a row in `started_`, `setValue` fills it and
 * `appendRow` moves it to the end, dropping the oldest rows beyond the limit. A number is packed
 * into its cell if that gives back exactly the same text; otherwise the cell holds an index into
 * the shared list `texts_`. Columns may be added at any time, and stored rows are widened at the
 * next append.
 */
#include "monitor/monitor_history.h"

#include <algorithm>
#include <limits>

#include "common/number_format.h"

namespace soltara::monitor {
namespace {

// The low two bits of a cell say what it holds.
constexpr std::uint64_t kEmpty = 0;
constexpr std::uint64_t kNumber = 1;
// The bits above the kind are an index into `texts_`.
constexpr std::uint64_t kText = 2;
// The bits above the kind are signed seconds of local time, counted from the start of 1970.
constexpr std::uint64_t kTime = 3;
constexpr std::uint64_t kKindMask = 3;

// A number: bit 2 minus, bits 3-6 decimal places, bit 7 exponent. Without an exponent bits 8-63
// hold the digits; with one, bit 8 is its minus, bit 9 says three exponent digits (else two),
// bits 10-19 its value and bits 20-63 the digits.
constexpr std::uint64_t kMinus = 1u << 2;
constexpr int kDecimalsShift = 3;
constexpr std::uint64_t kHasExponent = 1u << 7;
constexpr std::uint64_t kExponentMinus = 1u << 8;
constexpr std::uint64_t kExponentWide = 1u << 9;
constexpr int kExponentShift = 10;
constexpr int kDigitsShift = 8;
// Leaves 44 bits for the digits of a number with an exponent, against 56 without one.
constexpr int kExponentDigitsShift = 20;
// The most that the four bits 3-6 can hold.
constexpr int kMaxDecimals = 15;

constexpr qint64 kEpochJulianDay = 2440588;  // 1970-01-01
constexpr qint64 kSecondsPerDay = 86400;

/// The local date and time to the second as one number; the text comes back unchanged whatever the
/// daylight saving rules say.
qint64 localSeconds(const QDateTime& time)
{
    // Milliseconds are cut off. One day and ten seconds after the epoch gives 86410.
    return (time.date().toJulianDay() - kEpochJulianDay) * kSecondsPerDay +
           time.time().msecsSinceStartOfDay() / 1000;
}

QString timeText(qint64 seconds)
{
    qint64 day = seconds / kSecondsPerDay;
    qint64 second = seconds % kSecondsPerDay;
    // Division rounds towards zero, so times before 1970 need a correction: -1 gives day 0 and
    // second -1, which becomes the day before at 23:59:59.
    if (second < 0) {
        second += kSecondsPerDay;
        --day;
    }
    const QDate date = QDate::fromJulianDay(day + kEpochJulianDay);
    return QString::asprintf("%04u-%02u-%02u %02u:%02u:%02u", static_cast<unsigned>(date.year()),
                             static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                             static_cast<unsigned>(second / 3600), static_cast<unsigned>(second / 60 % 60),
                             static_cast<unsigned>(second % 60));
}

/// Reads ASCII digits at `pos` into `value`; false when they overflow.
bool readDigits(QStringView text, qsizetype& pos, std::uint64_t& value, int& count)
{
    // The largest value that can still take another digit: ten times the limit plus 9 stays within
    // 64 bits.
    constexpr std::uint64_t kLimit = (std::numeric_limits<std::uint64_t>::max() - 9) / 10;
    for (; pos < text.size() && text[pos] >= QLatin1Char('0') && text[pos] <= QLatin1Char('9'); ++pos) {
        if (value > kLimit) {
            return false;
        }
        // Continues from the value passed in, so the integer and fraction digits form one number:
        // "12.50" ends as 1250, with two digits counted for each part.
        value = value * 10 + static_cast<std::uint64_t>(text[pos].unicode() - '0');
        ++count;
    }
    return true;
}

// For 0.005 the cell holds digits 5 and three decimals; padding to four characters gives "0005",
// which is split into "0" and "005". An exponent is padded to the width it had, so 5 comes back as
// "E+05" or "E+005".
QString numberText(std::uint64_t cell, const QString& point, const QString& minus)
{
    const bool exponent = (cell & kHasExponent) != 0;
    const int decimals = static_cast<int>((cell >> kDecimalsShift) & 0xF);
    const std::uint64_t digits = cell >> (exponent ? kExponentDigitsShift : kDigitsShift);
    // Leading zeros of the fraction ("0.005") are not in the digits' value.
    const QString all = QString::number(digits).rightJustified(decimals + 1, QLatin1Char('0'));
    QString text;
    if (cell & kMinus) {
        text += minus;
    }
    text += QStringView(all).left(all.size() - decimals);
    if (decimals > 0) {
        text += point;
        text += QStringView(all).right(decimals);
    }
    if (exponent) {
        text += QLatin1Char('E');
        text += (cell & kExponentMinus) ? QLatin1Char('-') : QLatin1Char('+');
        const auto value = static_cast<qulonglong>((cell >> kExponentShift) & 0x3FF);
        text += QString::number(value).rightJustified((cell & kExponentWide) ? 3 : 2, QLatin1Char('0'));
    }
    return text;
}

}  // namespace

// At least one row is kept; with a limit of 0 each row would be dropped as soon as it was
// appended.
MonitorHistory::MonitorHistory(std::size_t maxRows) : maxRows_(std::max<std::size_t>(maxRows, 1)) {}

// Returns the existing index for a known name, so callers can use it as a lookup. Stored rows are
// not touched here; `widenRows` brings them to the new width.
int MonitorHistory::addColumn(const QString& name)
{
    const int existing = columnIndex(name);
    if (existing >= 0) {
        return existing;
    }
    const int added = columnCount();
    columns_.push_back(name);
    index_.insert(name, added);
    return added;
}

// A row that was started but not appended is discarded.
void MonitorHistory::startRow(const QDateTime& localTime)
{
    // Must come before the row is sized, so that the size includes the time column on the very
    // first call.
    const auto column = static_cast<std::size_t>(addColumn(QStringLiteral("Time")));
    started_.assign(columns_.size(), kEmpty);
    started_[column] = (static_cast<std::uint64_t>(localSeconds(localTime)) << 2) | kTime;
    rowStarted_ = true;
}

// The column is created even when no row is started, but the value is then dropped. Text that is
// not a number in `locale` leaves the cell empty, and a second value for the same column replaces
// the first.
void MonitorHistory::setValue(const QString& column, const QString& text, const QLocale& locale)
{
    const auto at = static_cast<std::size_t>(addColumn(column));
    if (!rowStarted_) {
        return;
    }
    // The column may have been added after `startRow` sized the row.
    if (started_.size() <= at) {
        started_.resize(at + 1, kEmpty);
    }
    started_[at] = numfmt::parseRegional(text, locale) ? encodeNumber(text, locale) : kEmpty;
}

// Packs a number that `setValue` has already found valid. With "." as the decimal point, "-1.25"
// gives digits 125 and two decimals: 125 shifted by 8 is 32000, plus 16 for the decimals, 4 for
// the minus and 1 for the kind, so 32021. Each form that does not fit is stored as text instead,
// so no digit is lost or rounded.
std::uint64_t MonitorHistory::encodeNumber(const QString& text, const QLocale& locale)
{
    const QString point = locale.decimalPoint();
    const QString minus = locale.negativeSign();
    // Equal texts share one entry, so a value that repeats in many rows costs its string only
    // once.
    const auto intern = [this, &text]() -> std::uint64_t {
        auto found = textIndex_.constFind(text);
        if (found == textIndex_.cend()) {
            found = textIndex_.insert(text, static_cast<std::uint32_t>(texts_.size()));
            texts_.push_back(text);
        }
        return (static_cast<std::uint64_t>(*found) << 2) | kText;
    };

    const QStringView view(text);
    qsizetype pos = 0;
    std::uint64_t cell = kNumber;
    if (!minus.isEmpty() && view.startsWith(minus)) {
        cell |= kMinus;
        pos = minus.size();
    }
    std::uint64_t digits = 0;
    int integerDigits = 0;
    int decimals = 0;
    if (!readDigits(view, pos, digits, integerDigits) || integerDigits == 0) {
        return intern();
    }
    if (view.mid(pos).startsWith(point)) {
        pos += point.size();
        if (!readDigits(view, pos, digits, decimals) || decimals == 0 || decimals > kMaxDecimals) {
            return intern();
        }
    }
    cell |= static_cast<std::uint64_t>(decimals) << kDecimalsShift;
    // Only a capital E is read here. With a small one `pos` stops short of the end, and the last
    // check stores the text.
    if (pos < view.size() && view[pos] == QLatin1Char('E')) {
        ++pos;
        if (pos >= view.size() || (view[pos] != QLatin1Char('+') && view[pos] != QLatin1Char('-'))) {
            return intern();
        }
        if (view[pos] == QLatin1Char('-')) {
            cell |= kExponentMinus;
        }
        ++pos;
        std::uint64_t exponent = 0;
        int exponentDigits = 0;
        // The exponent has ten bits, enough for 999, and its width flag knows only two or three
        // digits. The digits must stay below 2 to the power of 44, or the shift would lose their
        // top bits.
        if (!readDigits(view, pos, exponent, exponentDigits) || exponentDigits < 2 || exponentDigits > 3 ||
            digits >= (std::uint64_t{1} << (64 - kExponentDigitsShift))) {
            return intern();
        }
        cell |= kHasExponent | (exponentDigits == 3 ? kExponentWide : 0) | (exponent << kExponentShift) |
                (digits << kExponentDigitsShift);
    } else {
        if (digits >= (std::uint64_t{1} << (64 - kDigitsShift))) {
            return intern();
        }
        cell |= digits << kDigitsShift;
    }
    // Whatever the compact form would not give back exactly ("007", "+1", "1.") keeps its text.
    if (pos != view.size() || numberText(cell, point, minus) != text) {
        return intern();
    }
    return cell;
}

// Returns how many old rows were dropped, so that a caller holding row numbers can shift them. It
// is 0 when no row was started.
std::size_t MonitorHistory::appendRow()
{
    if (!rowStarted_) {
        return 0;
    }
    rowStarted_ = false;
    // Must precede the resize below: with the old `stride_` the resize would cut off the cells of
    // newly added columns.
    widenRows();
    started_.resize(stride_, kEmpty);
    cells_.insert(cells_.end(), started_.begin(), started_.end());
    ++rowCount_;
    const std::size_t dropped = rowCount_ > maxRows_ ? rowCount_ - maxRows_ : 0;
    dropOldestRows(dropped);
    return dropped;
}

void MonitorHistory::dropOldestRows(std::size_t count)
{
    count = std::min(count, rowCount_);
    if (count == 0) {
        return;
    }
    cells_.erase(cells_.begin(), cells_.begin() + static_cast<std::ptrdiff_t>(count * stride_));
    rowCount_ -= count;
    // Texts of dropped rows stay in the list until it reaches its limit, because finding the
    // unused ones means going through all cells.
    if (texts_.size() >= textLimit_) {
        compactTexts();
    }
}

// Keeps only texts that a cell still refers to, numbered in the order they are first met. With
// texts a, b, c and cells pointing to c, then a, the new list is c, a: index 2 becomes 0, index 0
// becomes 1, and b goes.
void MonitorHistory::compactTexts()
{
    constexpr auto kUnused = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> renumbered(texts_.size(), kUnused);
    std::vector<QString> kept;
    QHash<QString, std::uint32_t> keptIndex;
    const auto renumber = [&](std::uint64_t& cell) {
        if ((cell & kKindMask) != kText) {
            return;
        }
        const auto old = static_cast<std::size_t>(cell >> 2);
        if (renumbered[old] == kUnused) {
            renumbered[old] = static_cast<std::uint32_t>(kept.size());
            keptIndex.insert(texts_[old], renumbered[old]);
            kept.push_back(texts_[old]);
        }
        cell = (static_cast<std::uint64_t>(renumbered[old]) << 2) | kText;
    };
    std::for_each(cells_.begin(), cells_.end(), renumber);
    // The started row is renumbered too. It keeps its cells even after it was appended, and an old
    // index there could point past the shorter list at the next pass.
    std::for_each(started_.begin(), started_.end(), renumber);
    texts_ = std::move(kept);
    textIndex_ = std::move(keptIndex);
    // Twice the remaining texts, so that about as many new ones must arrive before the next full
    // pass: 3000 kept give 6000, 100 kept give 4096.
    textLimit_ = std::max<std::size_t>(4096, 2 * texts_.size());
}

// Rows only ever grow here. Going from 3 to 5 columns copies each row's three cells and adds two
// empty ones; with no rows stored, only `stride_` changes.
void MonitorHistory::widenRows()
{
    const std::size_t width = columns_.size();
    if (width <= stride_) {
        return;
    }
    if (rowCount_ > 0) {
        // Columns come with the first row; later ones are rare, so copying the rows is fine then.
        std::deque<std::uint64_t> wider;
        for (std::size_t row = 0; row < rowCount_; ++row) {
            const auto first = cells_.begin() + static_cast<std::ptrdiff_t>(row * stride_);
            wider.insert(wider.end(), first, first + static_cast<std::ptrdiff_t>(stride_));
            wider.insert(wider.end(), width - stride_, kEmpty);
        }
        cells_ = std::move(wider);
    }
    stride_ = width;
}

// Gives an empty text for a row or column out of range, including a column added since the last
// append, which the stored rows do not have yet.
QString MonitorHistory::text(std::size_t row, int column, const QLocale& locale) const
{
    const auto at = static_cast<std::size_t>(column);
    if (row >= rowCount_ || column < 0 || at >= stride_) {
        return {};
    }
    return decode(cells_[row * stride_ + at], locale);
}

// Packed numbers take the decimal point and minus of the `locale` given here, while interned texts
// come back as they were entered.
QString MonitorHistory::decode(std::uint64_t cell, const QLocale& locale) const
{
    switch (cell & kKindMask) {
        case kNumber:
            return numberText(cell, locale.decimalPoint(), locale.negativeSign());
        case kText:
            return texts_.at(static_cast<std::size_t>(cell >> 2));
        case kTime:
            // Converted to signed before the shift, so that times before 1970 keep their sign.
            return timeText(static_cast<qint64>(cell) >> 2);
        default:
            return {};
    }
}

// The columns and the row width stay, so recording can go on with the same column indexes.
void MonitorHistory::clearRows()
{
    cells_ = {};
    rowCount_ = 0;
    // A started row keeps its numbers; texts interned for it would dangle.
    for (auto& cell : started_) {
        if ((cell & kKindMask) == kText) {
            cell = kEmpty;
        }
    }
    texts_ = {};
    textIndex_.clear();
}

// The heading line is written even without rows. Columns whose name starts with "_" are left out
// unless `allColumns` is set; the others keep the order in which they were added. An empty cell
// gives an empty field, so a row may read "1.5;;2".
QByteArray MonitorHistory::toCsv(bool allColumns, const QLocale& locale) const
{
    std::vector<int> chosen;
    for (int column = 0; column < columnCount(); ++column) {
        if (allColumns || !columnName(column).startsWith(QLatin1Char('_'))) {
            chosen.push_back(column);
        }
    }
    QByteArray csv;
    const auto appendLine = [&csv](const std::vector<QString>& cells) {
        // Separators go between cells only; every row keeps the header's number of fields.
        for (std::size_t k = 0; k < cells.size(); ++k) {
            if (k > 0) {
                csv += ';';
            }
            csv += cells[k].toUtf8();
        }
        csv += "\r\n";
    };
    std::vector<QString> cells(chosen.size());
    for (std::size_t k = 0; k < chosen.size(); ++k) {
        cells[k] = columnName(chosen[k]);
    }
    appendLine(cells);
    for (std::size_t row = 0; row < rowCount_; ++row) {
        for (std::size_t k = 0; k < chosen.size(); ++k) {
            cells[k] = text(row, chosen[k], locale);
        }
        appendLine(cells);
    }
    return csv;
}

}  // namespace soltara::monitor
