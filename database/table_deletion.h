// The deletion of whole tables of the main database, so that the next start creates them anew, empty:
// the sets of tables the maintenance commands delete, each with the message shown when it cannot be
// deleted.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace qb {

class Database;
class Notifier;

struct TableDeletion
{
    const char *table;
    const char *message; // shown under "Table Deletion Error" when the table stays
};

enum class TableSet {
    Stock,   // Stock
    MainPfo, // mainPFO
    Sms,     // sms
    Trans,   // Trans
    Pfo,     // PFO
    PfoList, // PFOList
    All,     // Trans, PFOList, mainPFO, PFO, Stock
};

// The tables of the set, in the order they are deleted.
std::span<const TableDeletion> tablesOf(TableSet set);

// Deletes each table with its indexes, each on its own: a table that cannot be deleted shows its
// message and the next one follows. Returns the tables deleted. db may be null (nothing is open): every
// table shows its message then.
std::vector<std::string> deleteTables(Database *db, Notifier &notifier, TableSet set);

} // namespace qb
