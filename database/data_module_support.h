// Small helpers shared by the data module's services: the open main database, SQL run with bound
// parameters, and bringing the data module's cursors back in step after statements changed rows.
#pragma once

#include <initializer_list>
#include <string_view>
#include <utility>

#include "database/data_module.h"

namespace qb {

// The main database; DatabaseError when it is not open.
Database &mainDatabase(TQuillbarrowDataModule &dm);

// Runs a statement that returns no rows, every value bound by name; returns the rows changed.
int execSql(Database &db,
            std::string_view sql,
            std::initializer_list<std::pair<std::string_view, Value>> params);

// A cursor sees rows that statements changed, added or deleted only after Refresh: every open cursor
// given leaves an unfinished edit and reads its rows again, keeping its place.
void resyncCursors(std::initializer_list<Table *> cursors);

} // namespace qb
