// The editable grid model over a filtered table, rows known by their key.
#include "ui/view/indexed_table_model.h"

#include "platform/database.h"
#include "platform/errors.h"
#include "platform/table.h"
#include "ui/text_codec.h"
#include "ui/view/grid_cells.h"

namespace qb::ui {

namespace {

// Returned by reference for any cell that does not exist, so it must outlive every caller, which a
// namespace-scope constant does.
const Value kNull;

} // namespace

IndexedTableModel::IndexedTableModel(const LocaleFormat &locale, QObject *parent)
    : QAbstractTableModel(parent)
    , locale_(locale)
{}

IndexedTableModel::~IndexedTableModel() = default;

void IndexedTableModel::show(Database &db, IndexedRows rows)
{
    // Everything is replaced inside one reset, so attached views never see the old rows under the
    // new spec; readOnly_ starts false again.
    beginResetModel();
    table_.reset();
    cells_.clear();
    fields_.clear();
    types_.clear();
    spec_ = std::move(rows);
    readOnly_ = false;
    try {
        auto table = std::make_unique<Table>(db, spec_.table);
        table->setFilter(spec_.filter, spec_.params);
        table->setIndexFieldNames(spec_.order);
        table->Open();
        // The slot order is fixed: the shown columns, then the key, then the kept fields. For
        // example, columns {Name, Price}, key Id and kept {Code} give slots 0 and 1 shown, 2 the
        // key and 3 kept. rowOfKey relies on this order, and columnCount counts only the shown
        // part.
        std::vector<std::string> names = spec_.columns;
        names.push_back(spec_.keyField);
        names.insert(names.end(), spec_.kept.begin(), spec_.kept.end());
        for (const std::string &name : names) {
            const int field = table->FieldIndex(name);
            // A missing field throws before the table is stored, so the catch leaves the model
            // empty.
            if (field < 0)
                throw DatabaseError("Field '" + name + "' not found");
            fields_.push_back(field);
            types_.push_back(table->definition().fields[static_cast<std::size_t>(field)].type);
        }
        // Stored only once every field has resolved, because readRows reads through table_.
        table_ = std::move(table);
        cells_ = readRows();
    } catch (...) {
        table_.reset();
        cells_.clear();
        endResetModel();
        throw;
    }
    endResetModel();
}

void IndexedTableModel::reload()
{
    // Does nothing until show has succeeded.
    if (!table_)
        return;
    const std::size_t before = cells_.size();
    std::vector<std::vector<Value>> rows;
    try {
        rows = readRows();
    } catch (...) {
        beginResetModel();
        cells_.clear();
        endResetModel();
        throw;
    }
    // The same number of rows changes the cells in place, so that an edit in progress (which this may
    // follow) keeps its editor.
    if (rows.size() == before && before > 0) {
        cells_ = std::move(rows);
        Q_EMIT dataChanged(index(0, 0), index(static_cast<int>(before) - 1, columnCount() - 1));
        return;
    }
    // A changed row count, or a read that starts or stays at zero rows, takes a full reset.
    beginResetModel();
    cells_ = std::move(rows);
    endResetModel();
}

void IndexedTableModel::clear()
{
    beginResetModel();
    table_.reset();
    cells_.clear();
    fields_.clear();
    types_.clear();
    spec_ = {};
    endResetModel();
}

std::vector<std::vector<Value>> IndexedTableModel::readRows()
{
    std::vector<std::vector<Value>> cells;
    // Walks the open table from its first row in the order show set, copying only the resolved
    // fields.
    for (table_->First(); !table_->Eof(); table_->Next()) {
        std::vector<Value> row;
        row.reserve(fields_.size());
        for (const int field : fields_)
            row.push_back(table_->get(field));
        cells.push_back(std::move(row));
    }
    return cells;
}

int IndexedTableModel::fieldSlot(std::string_view field) const
{
    // Resolves the name through the table's own field index, so it matches the way the table
    // matches names; no table, or a field that was not loaded, gives -1.
    const int index = table_ ? table_->FieldIndex(field) : -1;
    for (std::size_t slot = 0; index >= 0 && slot < fields_.size(); ++slot)
        if (fields_[slot] == index)
            return static_cast<int>(slot);
    return -1;
}

std::int64_t IndexedTableModel::rowKey(int row) const
{
    // A row out of range, or no key field, reads the null value.
    return value(row, spec_.keyField).toInteger();
}

int IndexedTableModel::rowOfKey(std::int64_t key) const
{
    // The key sits in the slot just after the shown columns; the scan is linear, a NULL key never
    // matches, and the first match wins.
    const std::size_t slot = spec_.columns.size();
    for (std::size_t row = 0; row < cells_.size(); ++row)
        if (!cells_[row][slot].isNull() && cells_[row][slot].toInteger() == key)
            return static_cast<int>(row);
    return -1;
}

const Value &IndexedTableModel::value(int row, std::string_view field) const
{
    const int slot = fieldSlot(field);
    if (row < 0 || row >= static_cast<int>(cells_.size()) || slot < 0)
        return kNull;
    return cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(slot)];
}

int IndexedTableModel::rowCount(const QModelIndex &parent) const
{
    // The model is flat, so a valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(cells_.size());
}

int IndexedTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(spec_.columns.size());
}

QVariant IndexedTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= static_cast<int>(cells_.size())
        || index.column() >= static_cast<int>(spec_.columns.size()))
        return {};
    const std::size_t column = static_cast<std::size_t>(index.column());
    // Alignment follows the field type of the column.
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(gridCellAlignment(types_[column]));
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    // The editor gets the text as shown, to be typed over.
    return gridCellText(cells_[static_cast<std::size_t>(index.row())][column],
                        types_[column],
                        locale_);
}

QVariant IndexedTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // Rows are numbered from 1.
    if (orientation == Qt::Vertical)
        return section + 1;
    if (section < 0 || section >= static_cast<int>(spec_.columns.size()))
        return {};
    return QString::fromStdString(spec_.columns[static_cast<std::size_t>(section)]);
}

Qt::ItemFlags IndexedTableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // A cell is editable only while an editor callback is set and the model is not read-only.
    if (index.isValid() && editor_ && !readOnly_)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool IndexedTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!editor_ || role != Qt::EditRole || !index.isValid()
        || index.row() >= static_cast<int>(cells_.size())
        || index.column() >= static_cast<int>(spec_.columns.size()))
        return false;
    // The edit is named by field name and row key, so the editor does not depend on row positions.
    const std::string &column = spec_.columns[static_cast<std::size_t>(index.column())];
    // A copy: the editor may be taken away while it runs (its message box takes the focus).
    const Editor editor = editor_;
    // The typed text is converted to single-byte form. A false return from the editor leaves the
    // cells as they are and tells the view the edit failed; on success everything is re-read, and
    // an unchanged row count keeps open editors.
    if (!editor(rowKey(index.row()), column, toSingleByte(value.toString())))
        return false;
    reload();
    return true;
}

} // namespace qb::ui
