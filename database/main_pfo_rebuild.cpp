// Rebuild of mainPFO in the current layout.
#include "database/main_pfo_rebuild.h"

#include <algorithm>
#include <strings.h>

#include "database/schema.h"
#include "platform/table_def.h"

namespace qb {

void rebuildMainPfo(Database &db, ProgressSink *progress)
{
    reindexTable(db, kMainPfoTable);
    const TableDef old = readTableDef(db, kMainPfoTable);
    TableDef scratch = mainPfoTableDef();
    scratch.name = "TempmainPFO";

    std::string columns;
    int count = 0;
    const auto &skipped = mainPfoColumnsNotCarried();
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

    const std::int64_t rows = rowCount(db, kMainPfoTable);
    if (progress)
        progress->setupBar(0, static_cast<int>(rows), 1);
    Transaction t(db);
    createTable(db, scratch);
    if (count > 0) {
        std::string params;
        for (int i = 1; i <= count; ++i) {
            if (i > 1)
                params += ", ";
            params += sqlParameter(static_cast<std::size_t>(i));
        }
        Statement read(db,
                       "SELECT " + columns + " FROM " + quoteName(kMainPfoTable)
                           + " ORDER BY rowid");
        Statement write(db,
                        "INSERT INTO " + quoteName(scratch.name) + "(" + columns + ") VALUES("
                            + params + ")");
        while (read.step()) {
            for (int i = 0; i < count; ++i)
                write.bind(i + 1, read.column(i));
            write.run();
            if (progress)
                progress->stepBar();
        }
    }
    dropTable(db, kMainPfoTable);
    renameTable(db, scratch.name, kMainPfoTable);
    t.commit();
    if (progress)
        progress->hideBar();
}

} // namespace qb
