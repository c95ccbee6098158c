// qbtool sms: makes and lists the SMS alerts of a data directory.
//   sms new --data-dir DIR STOCK PHONE STARTGAIN STOPLOSS    levels as typed; prints the alert's id
//   sms list --data-dir DIR
#include <cstdio>
#include <string>

#include "command.h"
#include "data_module_session.h"
#include "money_text.h"
#include "platform/line_reader.h"
#include "platform/locale_format.h"
#include "platform/query.h"

namespace qbtool {
namespace {

constexpr const char *kSmsName = "sms";
// Two usage lines: the first names both actions, the second the operands of each.
constexpr const char *kSmsUsage
    = "new|list --data-dir DIR ...\n      new STOCK PHONE STARTGAIN STOPLOSS | list";

int runSms(Context &context)
{
    std::vector<std::string> &args = context.args;
    // The action word is taken off the front, so the arity check below counts only operands: new
    // needs exactly four (STOCK PHONE STARTGAIN STOPLOSS), list none.
    const std::string action = args.empty() ? "" : args[0];
    if (!args.empty())
        args.erase(args.begin());
    const std::filesystem::path dir = dataDirectoryFrom(context);
    if (!((action == "new" && args.size() == 4) || (action == "list" && args.empty())))
        return usageError(Command{kSmsName, kSmsUsage, "", {}});
    if (action == "new") {
        // Both levels are checked in the context's locale before the data module is opened, so a
        // bad number exits 1 without opening the data directory. NewSmsAlert still receives the
        // typed text, not the parsed number.
        for (const std::string &level : {args[2], args[3]})
            if (!qb::parseNumber(level, context.locale)) {
                std::fprintf(stderr,
                             "qbtool sms: STARTGAIN and STOPLOSS must be numbers, not \"%s\"\n",
                             qb::shortened(level).c_str());
                return 1;
            }
    }
    DataModuleSession session(context, dir);
    if (action == "new") {
        // A false result ends the command with status 1 and prints no id.
        if (!session.dm().NewSmsAlert(args[0], args[1], args[2], args[3]))
            return 1;
        // The id is read from the UNIQUEID of SmsTable's current record, so it depends on
        // NewSmsAlert leaving that table on the new alert.
        std::printf("%lld\n",
                    static_cast<long long>(
                        session.dm().SmsTable.FieldByName("UNIQUEID").asInteger()));
        return 0;
    }
    // The column order fixes the Fields indexes below: 2 and 3 are printed as money, and 4
    // (EXPIRE) as a day number turned into yyyymmdd.
    qb::Query alerts(session.db(),
                     "SELECT UNIQUEID, ABBREVPFO, STARTGAIN, STOPLOSS, EXPIRE, STATUSCODE, STATUS, "
                     "SMSPHONE FROM sms "
                     "ORDER BY UNIQUEID");
    alerts.Open();
    // Each alert gives one tab-separated line in UNIQUEID order; with no alerts nothing is printed
    // and the status is still 0.
    for (; !alerts.Eof(); alerts.Next())
        std::printf("%s\t%s\tSTARTGAIN %s\tSTOPLOSS %s\tEXPIRE %s\t%s %s\t%s\n",
                    alerts.Fields(0).toText().c_str(),
                    alerts.Fields(1).toText().c_str(),
                    moneyText(alerts.Fields(2)).c_str(),
                    moneyText(alerts.Fields(3)).c_str(),
                    qb::yyyymmdd(alerts.Fields(4).toFloat()).c_str(),
                    alerts.Fields(5).toText().c_str(),
                    alerts.Fields(6).toText().c_str(),
                    alerts.Fields(7).toText().c_str());
    return 0;
}

QB_COMMAND(kSmsName, kSmsUsage, "makes and lists the SMS alerts of a data directory", runSms);

} // namespace
} // namespace qbtool
