// Graphs for the benchmarks: a host that ignores the graph's calls, and a graph as the stock view shows
// it (candles, volume, the three lines, the chosen indicators) over a price table, with its settings
// store in a temporary directory that goes with the object.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "graph/graph.h"
#include "platform/database.h"
#include "platform/notifier.h"
#include "platform/registry.h"
#include "price_table_support.h"

namespace qb::bench {

class QuietHost final : public GraphHost
{
public:
    void Repaint() override {}
    void ScrollBarChanged(const GraphScrollBar &) override {}
    std::int32_t ScrollBarHeight() const override { return 16; }
};

class BenchGraph
{
public:
    // addIndicators adds the benchmark's indicators to the traces.
    BenchGraph(const PriceTable &table,
               int width,
               int height,
               const std::function<void(qGraphTraces &)> &addIndicators)
        : registry_(dir_ / "registry.db")
        , graph_(GraphEnvironment{registry_, notifier_, {}, host_})
        , db_(table.file())
    {
        data_.loadStockPriceTable(db_);
        graph_.SetDataSource(&data_);
        qGraphTraces &traces = graph_.Traces();
        traces.ShowPriceAsCandles();
        traces.AddVolumeBars();
        traces.SetStopLoss(0, 0);
        traces.SetStartGain(0, 0);
        traces.SetDateLine(0);
        addIndicators(traces);
        graph_.SetKind(gkXY);
        graph_.SetSize(width, height);
    }

    TqGraph &graph() { return graph_; }
    GraphDataSet &data() { return data_; }
    Database &db() { return db_; }

private:
    TempDirectory dir_;
    Registry registry_;
    RecordingNotifier notifier_;
    QuietHost host_;
    TqGraph graph_;
    Database db_;
    GraphDataSet data_;
};

} // namespace qb::bench
