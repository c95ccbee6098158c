// Reading the list table in its order.
#include "link/list_rows.h"

#include "platform/query.h"

namespace qb {

std::vector<ListRow> readListRows(Database &db)
{
    // The column order fixes the field indices used below: fields 0 to 4 are the fixed columns,
    // and DESCBIT1 onwards follow from field 5.
    std::string sql = "SELECT PFOINDEX, CODE, DESCRIP, SERVICE, RECEIVED";
    for (int n = 1; n <= kLastGroupNumber; ++n)
        sql += ", DESCBIT" + std::to_string(n);
    Query rows(db, sql + " FROM PFOList ORDER BY " + kListTableOrder);
    rows.Open();
    std::vector<ListRow> lists;
    for (; !rows.Eof(); rows.Next()) {
        ListRow &row = lists.emplace_back();
        row.pfoIndex = rows.Fields(0).toInteger();
        row.code = rows.Fields(1).toText();
        row.description = rows.Fields(2).toText();
        // SERVICE is narrowed to 32 bits.
        row.service = static_cast<std::int32_t>(rows.Fields(3).toInteger());
        row.received = rows.Fields(4).toFloat();
        // groupNames[n] takes DESCBITn+1: with n = 0, DESCBIT1 is read from field 5.
        for (int n = 0; n < kLastGroupNumber; ++n)
            row.groupNames[static_cast<std::size_t>(n)] = rows.Fields(5 + n).toText();
    }
    return lists;
}

} // namespace qb
