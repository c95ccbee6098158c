// A stock's price graph as the stock view shows it, for the subcommands that paint it (render,
// graph-pointer): the options they share, and the graph built from them over the stock's table as it
// stands with price bars (a close line for an other investment), the Gann and break-out lines asked
// for, volume bars, the Stop Loss and Start Gain from the stock list, the Date Line, then the toolbar's
// trace codes; a bordered client area of W x H with a scroll bar 16 high, placed anew.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "command.h"
#include "data_module_session.h"
#include "graph/graph.h"
#include "graph_command_support.h"

namespace qbtool {

struct StockGraphOptions
{
    std::string stock;
    std::int32_t width = 800, height = 600;
    bool weekly = false;
    std::int32_t barWidth = 1;
    TraceCodes codes;
    bool otherInvestment = false;
    double dateLine = 0;
    // The Gann and break-out lines drawn, as the toolbar's break-out buttons ask for them: short-term
    // Gann, short-term break-out, long-term Gann, long-term break-out.
    bool gannST = false, breakOutST = false, gannLT = false, breakOutLT = false;
};

inline constexpr const char *kStockGraphUsage
    = "--data-dir DIR STOCK [--size WxH] [--weekly] [--bar-width N] [--codes LIST] "
      "[--other-investment] [--date-line yyyymmdd] [--gann-st] [--breakout-st] [--gann-lt] "
      "[--breakout-lt]";

// Takes the shared option at args[i] (and its value, moving i past it): the option was one of them
// when `taken`; false when its value is not valid.
bool takeStockGraphOption(const std::vector<std::string> &args,
                          std::size_t &i,
                          StockGraphOptions &options,
                          bool &taken);

class StockGraph
{
public:
    StockGraph(Context &context,
               const std::filesystem::path &dataDirectory,
               qb::GraphLights *lights);
    // Loads the stock's table and builds the graph; false, with the reason on stderr, when the stock
    // or its table is not there.
    bool build(const StockGraphOptions &options, const char *command);

    qb::TqGraph &graph() { return *graph_; }
    qb::GraphDataSet &data() { return data_; }

private:
    DataModuleSession session_;
    qb::Registry registry_;
    HeadlessGraphHost host_;
    qb::GraphDataSet data_;
    std::unique_ptr<qb::TqGraph> graph_;
};

} // namespace qbtool
