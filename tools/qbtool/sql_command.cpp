// qbtool sql: runs one query on a database file opened read-only and prints its rows; a statement that
// would write (a file included) and a second statement are refused.
#include <cstdio>
#include <string>

#include "command.h"
#include "platform/database.h"
#include "platform/query.h"

namespace qbtool {
namespace {

int runSql(Context &context)
{
    if (context.args.size() != 2) {
        std::fprintf(stderr, "usage: qbtool sql DBFILE \"SELECT ...\"\n");
        return 2;
    }
    qb::Database db(context.args[0], qb::Database::Mode::ReadOnly);
    {
        // Only one statement, and one that reads: VACUUM INTO, for one, writes a file.
        const qb::Statement check(db, context.args[1]);
        if (check.followedByAnother()) {
            std::fprintf(stderr, "qbtool sql: one statement only\n");
            return 1;
        }
        if (!check.readOnly()) {
            std::fprintf(stderr, "qbtool sql: the statement would write; only reading is allowed\n");
            return 1;
        }
    }
    qb::Query query(db, context.args[1]);
    query.Open();
    for (int i = 0; i < query.fieldCount(); ++i)
        std::printf("%s%s", i ? "|" : "", query.fieldName(i).c_str());
    std::printf("\n");
    for (; !query.Eof(); query.Next()) {
        for (int i = 0; i < query.fieldCount(); ++i) {
            const qb::Value &v = query.Fields(i);
            std::printf("%s%s", i ? "|" : "", v.isNull() ? "NULL" : v.toText().c_str());
        }
        std::printf("\n");
    }
    return 0;
}

QB_COMMAND("sql",
           "DBFILE \"SELECT ...\"",
           "prints the rows of a query on a database file opened read-only",
           runSql);

} // namespace
} // namespace qbtool
