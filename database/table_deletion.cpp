// Deleting whole tables.
#include "database/table_deletion.h"

#include "database/schema.h"
#include "platform/database.h"
#include "platform/notifier.h"
#include "platform/table_def.h"

namespace qb {

namespace {

// Each entry pairs a table name with the message shown when that table cannot be dropped.
constexpr TableDeletion kTrans{kTransTable, "Unable to delete trans.db"};
constexpr TableDeletion kPfoList{kPfoListTable, "Unable to delete pfolist.db"};
constexpr TableDeletion kMainPfo{kMainPfoTable, "Unable to delete mainpfo.db"};
constexpr TableDeletion kPfo{kPfoTable, "Unable to delete pfo.db"};
constexpr TableDeletion kStock{kStockTable, "Unable to delete stock.db"};
constexpr TableDeletion kSms{kSmsTable, "Unable to delete SmsTable"};

// These single-table sets are returned as spans over these static arrays.
constexpr TableDeletion kStockSet[] = {kStock};
constexpr TableDeletion kMainPfoSet[] = {kMainPfo};
constexpr TableDeletion kSmsSet[] = {kSms};
constexpr TableDeletion kTransSet[] = {kTrans};
constexpr TableDeletion kPfoSet[] = {kPfo};
constexpr TableDeletion kPfoListSet[] = {kPfoList};
// The All set drops Trans first and Stock last, and it leaves out the sms table.
constexpr TableDeletion kAllSet[] = {kTrans, kPfoList, kMainPfo, kPfo, kStock};

} // namespace

std::span<const TableDeletion> tablesOf(TableSet set)
{
    // TableSet::All, and any value outside the listed cases, yields the All set.
    switch (set) {
    case TableSet::Stock:
        return kStockSet;
    case TableSet::MainPfo:
        return kMainPfoSet;
    case TableSet::Sms:
        return kSmsSet;
    case TableSet::Trans:
        return kTransSet;
    case TableSet::Pfo:
        return kPfoSet;
    case TableSet::PfoList:
        return kPfoListSet;
    case TableSet::All:
        break;
    }
    return kAllSet;
}

std::vector<std::string> deleteTables(Database *db, Notifier &notifier, TableSet set)
{
    std::vector<std::string> deleted;
    for (const TableDeletion &t : tablesOf(set)) {
        // A null db or a failed drop falls through to the message. Only a successful drop records
        // the table name and skips the message with continue, so the result lists the dropped
        // tables in order.
        try {
            if (db) {
                dropTable(*db, t.table);
                deleted.emplace_back(t.table);
                continue;
            }
        } catch (const std::exception &) {
        }
        notifier.error("Table Deletion Error", t.message);
    }
    return deleted;
}

} // namespace qb
