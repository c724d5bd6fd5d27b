/*
 * Holds the address rows and wraps each change to them in the begin and end calls through which
 * attached views follow it. The row numbers announced are worked out before the list changes,
 * because views read them against the old rows.
 */
#include "gui/addresses/FoundAddressModel.h"

namespace ravelin {

int FoundAddressModel::rowCount(const QModelIndex& parent) const {
    // Rows have no children, so a valid parent gives 0.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant FoundAddressModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size() || role != Qt::DisplayRole)
        return {};
    return rows_.at(index.row());
}

QVariant FoundAddressModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return QStringLiteral("Найденные Email адреса");
    return {};
}

void FoundAddressModel::clear() {
    if (rows_.isEmpty())
        return;
    beginResetModel();
    rows_.clear();
    endResetModel();
}

void FoundAddressModel::append(const QString& address) {
    const auto row = static_cast<int>(rows_.size());
    beginInsertRows({}, row, row);
    rows_.append(address);
    endInsertRows();
}

void FoundAddressModel::append(const QStringList& addresses) {
    // With nothing to add, the last row announced would lie before the first, a range
    // beginInsertRows does not accept.
    if (addresses.isEmpty())
        return;
    const auto first = static_cast<int>(rows_.size());
    beginInsertRows({}, first, first + static_cast<int>(addresses.size()) - 1);
    rows_.append(addresses);
    endInsertRows();
}

void FoundAddressModel::extendTo(const QStringList& all) {
    Q_ASSERT(all.size() >= rows_.size());
    if (all.size() <= rows_.size())
        return;
    beginInsertRows({}, static_cast<int>(rows_.size()), static_cast<int>(all.size()) - 1);
    // Only the added rows are announced: going from 1 row to 200 reports rows 1 to 199. An earlier
    // row that differed in `all` would change without the views being told.
    rows_ = all;
    endInsertRows();
}

void FoundAddressModel::removeRow(qsizetype row) {
    if (row < 0 || row >= rows_.size())
        return;
    beginRemoveRows({}, static_cast<int>(row), static_cast<int>(row));
    rows_.removeAt(row);
    endRemoveRows();
}

} // namespace ravelin
