// qbtool delete-tables: deletes the tables of a maintenance command so that the next start makes them
// anew, empty, and ends as the program does.
//   delete-tables --data-dir DIR stock|mainpfo|sms|trans|pfo|pfolist|all
// prints "deleted <table>" for each table gone and "program ends"; a table that stays is shown on
// stderr and the exit status is 1.
#include <cstdio>
#include <string>

#include "command.h"
#include "data_module_session.h"
#include "database/table_deletion.h"
#include "platform/table_def.h"

namespace qbtool {
namespace {

constexpr const char *kDeleteTablesName = "delete-tables";
constexpr const char *kDeleteTablesUsage = "--data-dir DIR stock|mainpfo|sms|trans|pfo|pfolist|all";

struct Choice
{
    const char *word;
    qb::TableSet set;
    void (qb::TQuillbarrowDataModule::*command)();
};

constexpr Choice kChoices[] = {
    {"stock", qb::TableSet::Stock, &qb::TQuillbarrowDataModule::DeleteStockTable},
    {"mainpfo", qb::TableSet::MainPfo, &qb::TQuillbarrowDataModule::DeleteMainPfoTable},
    {"sms", qb::TableSet::Sms, &qb::TQuillbarrowDataModule::DeleteSmsTable},
    {"trans", qb::TableSet::Trans, &qb::TQuillbarrowDataModule::DeleteTransactionTable},
    {"pfo", qb::TableSet::Pfo, &qb::TQuillbarrowDataModule::DeletePortfolioContentsTable},
    {"pfolist", qb::TableSet::PfoList, &qb::TQuillbarrowDataModule::DeletePortfolioListTable},
    {"all", qb::TableSet::All, &qb::TQuillbarrowDataModule::DeleteAllTables},
};

int runDeleteTables(Context &context)
{
    const std::filesystem::path dir = dataDirectoryFrom(context);
    if (context.args.size() != 1)
        return usageError(Command{kDeleteTablesName, kDeleteTablesUsage, "", {}});
    for (const Choice &c : kChoices) {
        if (context.args[0] != c.word)
            continue;
        DataModuleSession session(context, dir);
        (session.dm().*c.command)();
        bool all = true;
        for (const qb::TableDeletion &t : qb::tablesOf(c.set)) {
            if (qb::tableExists(session.db(), t.table))
                all = false;
            else
                std::printf("deleted %s\n", t.table);
        }
        if (session.endRequested())
            std::printf("program ends\n");
        return all ? 0 : 1;
    }
    return usageError(Command{kDeleteTablesName, kDeleteTablesUsage, "", {}});
}

QB_COMMAND(kDeleteTablesName,
           kDeleteTablesUsage,
           "deletes tables so that the next start makes them anew, and ends",
           runDeleteTables);

} // namespace
} // namespace qbtool
