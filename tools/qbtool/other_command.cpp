// qbtool other add: a new other investment as its dialog makes it, put into the other-investment list
// LIST as the view's command then does. Prints the refusal's text (exit 1) or the new stock's key.
//   other add --data-dir DIR LIST ABBREV DESCRIPTION
#include <cstdio>
#include <string>

#include "command.h"
#include "data_module_session.h"
#include "database/schema.h"
#include "platform/database.h"
#include "view/hand_entered_prices.h"

namespace qbtool {
namespace {

constexpr const char *kOtherName = "other";
constexpr const char *kOtherUsage = "add --data-dir DIR LIST ABBREV DESCRIPTION";

bool isOtherInvestmentList(qb::Database &db, const std::string &code)
{
    qb::Statement list(db, "SELECT 1 FROM PFOList WHERE CODE = :sCode AND SERVICE = :iService");
    list.bind(":sCode", qb::Value(code))
        .bind(":iService", qb::Value(qb::ServiceKind::OtherInvestments));
    return list.step();
}

int runOther(Context &context)
{
    std::vector<std::string> &args = context.args;
    if (args.empty() || args[0] != "add")
        return usageError(Command{kOtherName, kOtherUsage, "", {}});
    args.erase(args.begin());
    const std::filesystem::path dir = dataDirectoryFrom(context);
    if (args.size() != 3)
        return usageError(Command{kOtherName, kOtherUsage, "", {}});
    DataModuleSession session(context, dir);
    qb::TQuillbarrowDataModule &dm = session.dm();
    if (!isOtherInvestmentList(session.db(), args[0])) {
        std::fprintf(stderr, "qbtool other: %s is no other-investment list\n", args[0].c_str());
        return 1;
    }
    // The investment and its line in the list, or neither.
    qb::Transaction both(session.db());
    std::string abbrevPfo;
    if (const auto refusal = qb::AddOtherInvestment(dm, args[1], args[2], abbrevPfo)) {
        std::printf("%s\n", refusal->text.c_str());
        return 1;
    }
    if (dm.NewPortfolioAbbrev(args[0], abbrevPfo) != 0)
        return 1;
    both.commit();
    std::printf("%s\n", abbrevPfo.c_str());
    return 0;
}

QB_COMMAND(kOtherName,
           kOtherUsage,
           "adds an other investment (prices entered by hand) to an other-investment list",
           runOther);

} // namespace
} // namespace qbtool
