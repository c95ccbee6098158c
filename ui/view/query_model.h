// QueryModel: a read-only grid model over the rows of an open qb::Query: the columns the grid shows
// (field names, any letter case; the header shows the name as given) or every field of the query.
// The query stays the caller's; after it is filled again the caller calls show() again (until then
// the grid keeps the rows it had). Qt::DisplayRole gives the cell's text, Qt::EditRole its stored
// value.
#pragma once

#include <QAbstractTableModel>
#include <string>
#include <vector>

#include "platform/locale_format.h"
#include "platform/table_def.h"

namespace qb {
class Query;
}

namespace qb::ui {

class QueryModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit QueryModel(const LocaleFormat &locale, QObject *parent = nullptr);

    // Shows the query's rows in these columns (empty: every field of the query, named as it names
    // them). A column the query does not have shows empty cells.
    void show(const Query &query, std::vector<std::string> columns = {});
    // Shows nothing.
    void clear();
    const Query *query() const { return query_; }
    // The grid's column names.
    const std::vector<std::string> &columns() const { return names_; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section,
                        Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    LocaleFormat locale_;
    const Query *query_ = nullptr;
    int rows_ = 0;
    std::vector<std::string> names_;
    std::vector<int> fields_; // per column: the query's field, -1 when it has none
    std::vector<FieldType> types_;
};

} // namespace qb::ui
