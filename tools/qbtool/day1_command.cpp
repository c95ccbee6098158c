// qbtool day1: the Day1 dialogs without their windows.
//   day1 --data-dir DIR --node VALUE       the list and group a tree node's value opens the dialog on:
//                                          "<PFOINDEX> <group> <entry>" (entry 0: "All stocks")
//   day1 --data-dir DIR (--all | --list CODE [--group N] | --stock KEY) [--set yyyymmdd]
// Without --set prints the date the dialog presets, "yyyymmdd"; with it, writes the day as OK does and
// prints each row whose DAY1 changed, "KEY yyyymmdd". A list or stock that is not there is refused
// (exit status 1).
#include <cstdio>
#include <map>
#include <string>

#include "command.h"
#include "data_module_session.h"
#include "link/day1_edit.h"
#include "options.h"
#include "platform/locale_format.h"
#include "platform/query.h"
#include "view/findex.h"

namespace qbtool {
namespace {

constexpr const char *kDay1Name = "day1";
constexpr const char *kDay1Usage
    = "--data-dir DIR --node VALUE\n"
      "      --data-dir DIR (--all | --list CODE [--group N] | --stock "
      "KEY) [--set yyyymmdd]";

int day1UsageError()
{
    return usageError(Command{kDay1Name, kDay1Usage, "", {}});
}

// Snapshot of every stock's DAY1 keyed by ABBREVPFO. It is taken before and after OK so that
// changed rows can be listed; emplace keeps the first row when a key repeats.
std::map<std::string, qb::Value> day1s(qb::Database &db)
{
    qb::Query rows(db, "SELECT ABBREVPFO, DAY1 FROM mainPFO");
    rows.Open();
    std::map<std::string, qb::Value> days;
    for (; !rows.Eof(); rows.Next())
        days.emplace(rows.Fields(0).toText(), rows.Fields(1));
    return days;
}

// The node text is parsed with a default LocaleFormat, so the decimal separator does not follow
// the context's locale.
int printNode(DataModuleSession &session, const std::string &text)
{
    const std::optional<double> value = qb::parseNumber(text, qb::LocaleFormat{});
    if (!value)
        return day1UsageError();
    // Narrowed to float, the type SetPortfolioNode and decodeFIndex take, so the printed PFOINDEX
    // comes from the same value the dialog saw.
    const auto node = static_cast<float>(*value);
    qb::Day1Edit edit(session.dm());
    edit.SetPortfolioNode(node);
    std::printf("%lld %d %d\n",
                static_cast<long long>(qb::decodeFIndex(node).pfoIndex),
                edit.SelectedGroup,
                edit.SelectedEntry);
    return 0;
}

int runDay1(Context &context)
{
    std::vector<std::string> &args = context.args;
    const std::filesystem::path dir = dataDirectoryFrom(context);
    const std::optional<std::string> node = takeOption(args, "--node");
    const bool all = takeFlag(args, "--all");
    const std::optional<std::string> list = takeOption(args, "--list");
    const std::optional<std::string> group = takeOption(args, "--group");
    const std::optional<std::string> stock = takeOption(args, "--stock");
    const std::optional<std::string> set = takeOption(args, "--set");
    // Exactly one of --node, --all, --list and --stock must be given.
    const int choices = int(node.has_value()) + int(all) + int(list.has_value())
                        + int(stock.has_value());
    // An absent --group defaults to 0 and an absent --set to day 0.0, so these optionals are empty
    // only on a parse failure. --group needs --list, --set cannot go with --node, and no argument
    // may be left over.
    const std::optional<long long> groupNumber = group ? qb::parseInteger(*group) : 0LL;
    const std::optional<qb::DayNumber> day = set ? qb::parseYyyymmdd(*set) : 0.0;
    if (!args.empty() || choices != 1 || !groupNumber || (group && !list) || !day || (node && set))
        return day1UsageError();

    DataModuleSession session(context, dir);
    if (node)
        return printNode(session, *node);

    // Taken before any write, so the final loop compares against the state before OK.
    const auto before = day1s(session.db());
    if (stock) {
        qb::Day1StockEdit edit(session.dm());
        if (!edit.SetStock(*stock)) {
            std::fprintf(stderr,
                         "qbtool %s: %s is not in the stock list\n",
                         kDay1Name,
                         stock->c_str());
            return 1;
        }
        // Without --set the preset date is printed and nothing is written.
        if (!set) {
            std::printf("%s\n", qb::yyyymmdd(edit.picker).c_str());
            return 0;
        }
        edit.pickDay(*day);
        if (!edit.OKBtnClick())
            return 1;
    } else {
        qb::Day1Edit edit(session.dm());
        int entry = 0;
        if (list) {
            const std::vector<qb::ListRow> lists = qb::readListRows(session.db());
            // entry is the list's 1-based row, numbered as listRowOf does. It stays 0 ("All
            // stocks") for --all, and the loop stops at the first match.
            for (std::size_t i = 0; i < lists.size() && entry == 0; ++i)
                if (lists[i].code == *list)
                    entry = static_cast<int>(i) + 1;
            if (entry == 0) {
                std::fprintf(stderr, "qbtool %s: no list %s\n", kDay1Name, list->c_str());
                return 1;
            }
        }
        // The group goes in before ComboBox1Change(entry), so the entry change runs with the group
        // already chosen.
        edit.SelectedGroup = static_cast<int>(*groupNumber);
        edit.ComboBox1Change(entry);
        if (!set) {
            std::printf("%s\n", qb::yyyymmdd(edit.picker).c_str());
            return 0;
        }
        // Unlike the stock branch, which goes through pickDay, the day is written straight into
        // picker. OKBtnClick's result is not checked here, so the exit status then depends only on
        // the rows.
        edit.picker = *day;
        edit.OKBtnClick();
    }
    // Rows that are new, or whose DAY1 value differs, print in the map's sorted key order; rows
    // that disappeared are not printed.
    for (const auto &[key, value] : day1s(session.db()))
        if (const auto was = before.find(key); was == before.end() || was->second != value)
            std::printf("%s %s\n", key.c_str(), qb::yyyymmdd(value.toFloat()).c_str());
    return 0;
}

QB_COMMAND(kDay1Name,
           kDay1Usage,
           "shows the list a tree node's value opens the Day1 dialog on, the date it presets, or "
           "writes the day as its OK does",
           runDay1);

} // namespace
} // namespace qbtool
