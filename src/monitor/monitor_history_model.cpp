/*
 * Passes changes of the history on to attached Qt views, wrapping each in the matching begin and
 * end calls. A row is built with startRow and setValue, which may announce new columns, and views
 * learn of the row itself only from appendRow. Cell text is made from the history at each data
 * request.
 */
#include "monitor/monitor_history_model.h"

namespace soltara::monitor {

MonitorHistoryModel::MonitorHistoryModel(std::size_t maxRows, QObject* parent)
    : QAbstractTableModel(parent), history_(maxRows)
{}

void MonitorHistoryModel::addColumn(const QString& name)
{
    // Leaves before beginInsertColumns, because announcing a column that is then not inserted
    // would put the views' column count out of step.
    if (history_.columnIndex(name) >= 0) {
        return;
    }
    const int column = history_.columnCount();
    beginInsertColumns({}, column, column);
    history_.addColumn(name);
    endInsertColumns();
}

void MonitorHistoryModel::startRow(const QDateTime& localTime)
{
    // Added here first, since the history would otherwise add a missing "Time" column itself and
    // no view would hear of it.
    addColumn(QStringLiteral("Time"));
    history_.startRow(localTime);
}

void MonitorHistoryModel::setValue(const QString& column, const QString& text)
{
    addColumn(column);
    history_.setValue(column, text);
}

void MonitorHistoryModel::appendRow()
{
    if (!history_.rowStarted()) {
        return;
    }
    // The oldest rows go first, so that a view never holds more rows than the bound.
    if (history_.rowCount() >= history_.maxRows()) {
        // Makes room for one more row: with a bound of 3 and 3 rows stored, 3 - 3 + 1 = 1 row
        // goes, announced as rows 0 to 0.
        const std::size_t dropped = history_.rowCount() - history_.maxRows() + 1;
        beginRemoveRows({}, 0, static_cast<int>(dropped) - 1);
        history_.dropOldestRows(dropped);
        endRemoveRows();
    }
    // Taken after the drop, which has lowered the row count.
    const int row = static_cast<int>(history_.rowCount());
    beginInsertRows({}, row, row);
    history_.appendRow();
    endInsertRows();
}

void MonitorHistoryModel::clearRows()
{
    beginResetModel();
    history_.clearRows();
    endResetModel();
}

int MonitorHistoryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(history_.rowCount());
}

int MonitorHistoryModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : history_.columnCount();
}

QVariant MonitorHistoryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole) {
        return {};
    }
    return history_.text(static_cast<std::size_t>(index.row()), index.column());
}

QVariant MonitorHistoryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < history_.columnCount()) {
        return history_.columnName(section);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

}  // namespace soltara::monitor
