// The read-only grid model over a query.
#include "ui/view/query_model.h"

#include "platform/query.h"
#include "ui/view/grid_cells.h"

namespace qb::ui {

QueryModel::QueryModel(const LocaleFormat &locale, QObject *parent)
    : QAbstractTableModel(parent)
    , locale_(locale)
{}

void QueryModel::show(const Query &query, std::vector<std::string> columns)
{
    beginResetModel();
    // Only a pointer is kept, so the query must outlive the model or clear() must be called first.
    // rows_ is counted now, so a refilled query's new rows do not show until show() runs again.
    query_ = &query;
    rows_ = query.RecordCount();
    // Given no columns, the model shows every field in the query's own order.
    if (columns.empty())
        for (int i = 0; i < query.fieldCount(); ++i)
            columns.push_back(query.fieldName(i));
    names_ = std::move(columns);
    fields_.clear();
    types_.clear();
    for (const std::string &name : names_) {
        fields_.push_back(query.FieldIndex(name));
        // The cell type comes from the column name, not from the query's field.
        types_.push_back(gridFieldType(name));
    }
    endResetModel();
}

void QueryModel::clear()
{
    beginResetModel();
    query_ = nullptr;
    rows_ = 0;
    names_.clear();
    fields_.clear();
    types_.clear();
    endResetModel();
}

int QueryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : rows_;
}

int QueryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(names_.size());
}

QVariant QueryModel::data(const QModelIndex &index, int role) const
{
    // The row is checked against both rows_ and the live RecordCount. A query refilled with fewer
    // rows therefore gives empty cells instead of a read past its end.
    if (!query_ || !index.isValid() || index.row() >= rows_ || index.row() >= query_->RecordCount())
        return {};
    const std::size_t column = static_cast<std::size_t>(index.column());
    if (column >= fields_.size())
        return {};
    // Alignment is given even for a column the query lacks.
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(gridCellAlignment(types_[column]));
    // A query filled again since show() may have other fields: those cells stay empty until then.
    if (fields_[column] < 0 || fields_[column] >= query_->fieldCount()
        || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const Value &value = query_->Cell(index.row(), fields_[column]);
    // EditRole gives the stored value, as when the Data grid's first column is read as a day
    // number. DisplayRole gives the locale-formatted text.
    return role == Qt::EditRole ? gridCellValue(value)
                                : gridCellText(value, types_[column], locale_);
}

QVariant QueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // Row headers count from 1.
    if (orientation == Qt::Vertical)
        return section + 1;
    if (section < 0 || section >= static_cast<int>(names_.size()))
        return {};
    return QString::fromStdString(names_[static_cast<std::size_t>(section)]);
}

} // namespace qb::ui
