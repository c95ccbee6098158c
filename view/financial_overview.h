// The financial overview of the stock view's Financial page: bought, sold, worth, dividends, gain and
// internal rate of return of one stock or of a whole list, as the six value texts the page shows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qb {

class Database;
class Notifier;

// The texts beside "Bought", "Sold", "Worth", "Dividends", "Gain" and "Internal Rate of Return": amounts
// with 2 decimals, the gain as "8.7% (20.00)", the rate as "12.5%" or empty when it is 0. All empty when
// the overview could not be worked out.
struct OverviewLabels
{
    std::string bought, sold, worth, dividends, gain, rate;
};

// The overview of a stock as shown under the group node whose PFOINDEX is `groupPfoIndex` (nullopt
// under a top node): under a user portfolio or a selection only the transactions allotted to it count.
// A group missing from the list table is reported and the stock's transactions all count.
OverviewLabels stockFinancialOverview(Database &db,
                                      Notifier &notifier,
                                      const std::string &abbrevPfo,
                                      std::optional<std::int64_t> groupPfoIndex);

// The list a group node shows: its code (empty for the "Stocks" top node), its SERVICE and the
// sub-branch n (0 for the whole list).
struct GroupShown
{
    std::string code;
    std::int32_t service = 0;
    int n = 0;
};

// The overview of a list: its transactions summed, its holdings' worth at their prices and the rate of
// return of the transactions with each holding's worth as a flow on its stock's last price date. A
// selection shows zeros. A failure while summing is reported and shows -1 for bought, sold and
// dividends.
OverviewLabels groupFinancialOverview(Database &db, Notifier &notifier, const GroupShown &group);

} // namespace qb
