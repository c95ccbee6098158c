// Finding damage inside a database file that opens, and rebuilding such a file from what can still be
// read: every table's rows read in row-id order from both ends (so that only the rows on damaged pages
// are lost), the schema's tables, indexes, views and triggers made anew.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qb {

class Database;

// SQLite's quick check of the whole file (table, or the table and its indexes): its findings, none
// when the file is whole; damage that stops the check is a finding too.
std::vector<std::string> quickCheck(Database &db, const std::string &table = {});

struct RebuiltTable
{
    std::string name;
    std::int64_t rows = 0; // rows copied
    bool damaged = false;  // the table's rows could not all be read
    bool indexed = true;   // the quick check found nothing wrong with the table and its indexes
};

// Copies every table of `damaged` into a new database file `target` (replacing one there), with the
// schema's own statements, and the AUTOINCREMENT counters as far as they can be read. A row that the
// unique indexes do not take (read from a damaged page) is left out. Returns each table's outcome, in
// schema order; throws DatabaseError when the schema itself cannot be read or the target written.
std::vector<RebuiltTable> rebuildDatabase(Database &damaged, const std::filesystem::path &target);

} // namespace qb
