// Helpers of the data module's services.
#include "database/data_module_support.h"

#include "platform/errors.h"

namespace qb {

// Throws rather than handing back a reference through a null pointer, so callers can use the
// result without a check of their own.
Database &mainDatabase(TQuillbarrowDataModule &dm)
{
    if (!dm.QuillbarrowDb)
        throw DatabaseError("The database Quillbarrow is not open");
    return *dm.QuillbarrowDb;
}

int execSql(Database &db,
            std::string_view sql,
            std::initializer_list<std::pair<std::string_view, Value>> params)
{
    Statement s(db, sql);
    for (const auto &[name, value] : params)
        s.bind(name, value);
    return s.run();
}

void resyncCursors(std::initializer_list<Table *> cursors)
{
    // Inactive cursors are skipped. Cancel comes before Refresh, so an unfinished edit is dropped
    // instead of being carried into the rows read again.
    for (Table *t : cursors) {
        if (!t->Active())
            continue;
        t->Cancel();
        t->Refresh();
    }
}

} // namespace qb
