// Internal rate of return over a holding's transactions: monthly purchases and dividends over some
// years, then the end value, as the reconciliation computes it per stock.
#include <benchmark/benchmark.h>

#include <vector>

#include "analysis/irr.h"

namespace {

void BM_ComputeIrr(benchmark::State &state)
{
    std::vector<qb::IrrCashFlow> flows;
    const int count = static_cast<int>(state.range(0));
    double paid = 0;
    for (int i = 0; i < count; ++i) {
        const double amount = i % 3 == 2 ? 40.0 : -1000.0; // two purchases, then a dividend
        if (amount < 0)
            paid -= amount;
        flows.push_back({37000.0 + 30 * i, qb::Currency::fromDouble(amount)});
    }
    const qb::Currency endValue = qb::Currency::fromDouble(1.2 * paid);
    qb::TqIRR irr;
    double rate = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(irr.ComputeIrr(flows, 37000.0 + 30 * count, endValue, rate));
        benchmark::DoNotOptimize(rate);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ComputeIrr)->Arg(10)->Arg(100)->Arg(1000);

} // namespace
