// IndexedTableModel: an editable grid model over the rows of one table that a filter selects, in an
// order, each row known by its key field (a transaction's INDEX), so that an edit, a deletion or an
// allocation names the row shown and not a position. The rows are read when shown and after every edit
// that was stored; reload() reads them again after a change made elsewhere.
//
// An edit goes to the editor with the row's key, the column's name and the typed text; the editor
// stores it (or refuses it, telling the user why) and says whether anything changed. Without an editor,
// or while it is made read-only, the grid is read-only.
#pragma once

#include <QAbstractTableModel>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/locale_format.h"
#include "platform/sql_value.h"
#include "platform/table_def.h"

namespace qb {
class Database;
class Table;
} // namespace qb

namespace qb::ui {

struct IndexedRows
{
    std::string table;  // the table of the main database
    std::string filter; // an SQL condition of our own code, with bound values
    std::vector<std::pair<std::string, Value>> params;
    std::string order;                // fields "A;B"
    std::vector<std::string> columns; // the grid's columns (field names as the header shows them)
    std::string keyField;             // the field each row is known by
    std::vector<std::string> kept;    // fields read with each row though not shown
};

class IndexedTableModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    using Editor
        = std::function<bool(std::int64_t key, const std::string &column, const std::string &text)>;

    explicit IndexedTableModel(const LocaleFormat &locale, QObject *parent = nullptr);
    ~IndexedTableModel() override;

    // Shows the rows of the table in db; DatabaseError when the table or a field is missing (the grid
    // is empty then).
    void show(Database &db, IndexedRows rows);
    // Reads the rows again (nothing when none are shown).
    void reload();
    void clear();
    void setEditor(Editor editor) { editor_ = std::move(editor); }
    // No cell can be edited while set (a grid that opens editors on its own opens none); showing
    // rows clears it.
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }

    bool isShown() const { return static_cast<bool>(table_); }
    const IndexedRows &rows() const { return spec_; }
    // The key of a row; the row showing a key (-1 when none does).
    std::int64_t rowKey(int row) const;
    int rowOfKey(std::int64_t key) const;
    // A shown or kept field of a row (NULL for any other name or row).
    const Value &value(int row, std::string_view field) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section,
                        Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // The text goes to the editor; the rows are read again when it stored something.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

private:
    // The shown, key and kept fields of every row, in order.
    std::vector<std::vector<Value>> readRows();
    int fieldSlot(std::string_view field) const;

    LocaleFormat locale_;
    std::unique_ptr<Table> table_;
    IndexedRows spec_;
    std::vector<int> fields_; // table fields: the columns, then the key, then the kept ones
    std::vector<FieldType> types_;
    std::vector<std::vector<Value>> cells_;
    Editor editor_;
    bool readOnly_ = false;
};

} // namespace qb::ui
