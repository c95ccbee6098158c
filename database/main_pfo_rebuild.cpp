// Rebuild of mainPFO in the current layout.
#include "database/main_pfo_rebuild.h"

#include <algorithm>
#include <strings.h>

#include "database/schema.h"
#include "platform/table_def.h"

namespace qb {

namespace {

// Copies the columns (a quoted list) of every row of `from` into `to`, stepping the bar once a row.
void copyRows(Database &db,
              const std::string &from,
              const std::string &to,
              const std::string &columns,
              int count,
              ProgressSink *progress)
{
    // Builds one numbered placeholder per carried column, joined with commas, matching the quoted
    // column list position by position.
    std::string params;
    for (int i = 1; i <= count; ++i) {
        if (i > 1)
            params += ", ";
        params += sqlParameter(static_cast<std::size_t>(i));
    }
    // Reading in rowid order keeps the rows in their stored order through both passes.
    Statement read(db, "SELECT " + columns + " FROM " + quoteName(from) + " ORDER BY rowid");
    Statement write(db, "INSERT INTO " + quoteName(to) + "(" + columns + ") VALUES(" + params + ")");
    // Each row's column i is bound to parameter i+1 and inserted. The bar steps once per row, so
    // the two passes together fill the range set in rebuildMainPfo.
    while (read.step()) {
        for (int i = 0; i < count; ++i)
            write.bind(i + 1, read.column(i));
        write.run();
        if (progress)
            progress->stepBar();
    }
}

} // namespace

void rebuildMainPfo(Database &db, ProgressSink *progress)
{
    // The indexes are regenerated before the old layout is read and its rows copied.
    reindexTable(db, kMainPfoTable);
    const TableDef old = readTableDef(db, kMainPfoTable);
    TableDef scratch = mainPfoTableDef();
    scratch.name = "TempmainPFO";

    std::string columns;
    int count = 0;
    const auto &skipped = mainPfoColumnsNotCarried();
    // A column is carried only when it is missing from the skipped list (compared without letter
    // case) and the old table also has it. Columns that only the new layout has start empty.
    for (const FieldDef &f : scratch.fields) {
        const bool carried = std::none_of(skipped.begin(), skipped.end(), [&](std::string_view s) {
            return s.size() == f.name.size()
                   && ::strncasecmp(s.data(), f.name.data(), s.size()) == 0;
        });
        if (!carried || old.fieldIndex(f.name) < 0)
            continue;
        if (count++ > 0)
            columns += ", ";
        columns += quoteName(f.name);
    }

    // Two passes over the rows: out into the scratch table, back into the new mainPFO.
    const std::int64_t rows = rowCount(db, kMainPfoTable);
    // The bar spans twice the row count, because every row is stepped once per pass. For example,
    // 500 rows give a range of 0 to 1000.
    if (progress)
        progress->setupBar(0, static_cast<int>(2 * rows), 1);
    Transaction t(db);
    createTable(db, scratch);
    if (count > 0)
        copyRows(db, kMainPfoTable, scratch.name, columns, count, progress);
    // mainPFO is created from the current definition between the passes, and the second pass fills
    // it from the scratch copy.
    createTable(db, mainPfoTableDef());
    if (count > 0)
        copyRows(db, scratch.name, kMainPfoTable, columns, count, progress);
    // The scratch table is dropped inside the same transaction, so it is never left behind after a
    // commit.
    dropTable(db, scratch.name);
    t.commit();
    if (progress)
        progress->hideBar();
}

} // namespace qb
