// Annualised internal rate of return of dated cash flows: the rate at which the flows, discounted over
// 365-day years from the first flow's date, sum to zero. Solved by Newton's method on the growth factor
// R = 1 + rate.
#pragma once

#include <cstdint>
#include <span>

#include "platform/currency.h"
#include "platform/day_number.h"

namespace qb {

// One dated amount. Which direction is negative is the caller's convention (money paid in is negative,
// money taken out and the holding's worth positive); a rate exists only when both signs occur.
struct IrrCashFlow
{
    DayNumber date = 0;
    Currency amount;
};
static_assert(sizeof(IrrCashFlow) == 16);

enum class IrrStatus : std::int32_t {
    Converged = 0,
    ZeroDerivativeWithFlows = 1, // the derivative became zero (ComputeIrrWithFlows only)
    NoConvergence = 2,           // neither starting point converged within the iteration limit
    TermFailed = 4,     // a term could not be computed, or the derivative became zero (ComputeIrr)
    NoFlows = 5,        // the list of flows is empty
    GrowthTooLarge = 6, // the growth factor rose above its limit
};

// Short English meaning of a status, for logs and qbtool.
const char *irrStatusText(IrrStatus status);

class TqIRR
{
public:
    // The flows in order (the first one's date is the time origin), plus the holding's worth `endValue`
    // at `endDate` as one more flow. `rate` receives the annual rate in percent, rounded to the nearest
    // hundredth, for a converged solve; 0 otherwise.
    IrrStatus ComputeIrr(std::span<const IrrCashFlow> flows,
                         DayNumber endDate,
                         Currency endValue,
                         double &rate);

    // The same with `extraFlows` in place of the end value.
    IrrStatus ComputeIrrWithFlows(std::span<const IrrCashFlow> flows,
                                  std::span<const IrrCashFlow> extraFlows,
                                  double &rate);

    // True after a solve that switched to its second starting point or met an error.
    bool retried() const { return retry_; }

private:
    enum class Mode { EndValue, ExtraFlows };
    IrrStatus Compute(std::span<const IrrCashFlow> flows,
                      std::span<const IrrCashFlow> extraFlows,
                      Mode mode,
                      double &rate);
    IrrStatus Solve(std::span<const IrrCashFlow> flows,
                    std::span<const IrrCashFlow> extraFlows,
                    Mode mode,
                    double start,
                    double &growth);

    bool retry_ = false;
};

} // namespace qb
