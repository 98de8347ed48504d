#pragma once

#include <QAbstractTableModel>

#include "monitor/monitor_history.h"

namespace soltara::monitor {

/// The history as a read-only table for views; every change to the history goes through here so
/// that an attached view follows it. Cells are made on request, never kept as items.
class MonitorHistoryModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit MonitorHistoryModel(std::size_t maxRows, QObject* parent = nullptr);

    const MonitorHistory& history() const { return history_; }

    /// Adds a column unless it exists.
    void addColumn(const QString& name);
    void startRow(const QDateTime& localTime);
    void setValue(const QString& column, const QString& text);
    /// Appends the started row, dropping the oldest ones beyond the bound.
    void appendRow();
    void clearRows();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    MonitorHistory history_;
};

}  // namespace soltara::monitor
