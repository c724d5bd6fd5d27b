#pragma once

#include <QAbstractListModel>
#include <QStringList>

namespace ravelin {

// The found-address list as the view sees it: one column, one row per address,
// read-only. Rows are plain strings, so a million of them stay small and fast.
class FoundAddressModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    const QStringList& rows() const { return rows_; }
    void clear();
    void append(const QString& address);
    void append(const QStringList& addresses);
    // The rows become `all`, whose first rows are the rows shown now: the rest are
    // inserted, and the list is shared rather than copied.
    void extendTo(const QStringList& all);
    void removeRow(qsizetype row);

private:
    QStringList rows_;
};

} // namespace ravelin
