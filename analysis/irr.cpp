// Newton's method on the growth factor R for the internal rate of return.
#include "analysis/irr.h"

#include <cmath>

namespace qb {
namespace {

constexpr double kMinGrowth = 1e-25;
constexpr double kMaxGrowth = 1.5908979783594148e18;
constexpr double kTolerance = 1e-5;
constexpr int kIterationLimit = 100000;
constexpr double kDaysPerYear = 365.0;

// Adds one flow's discounted amount to the sum f and its derivative by R to d. Fails with TermFailed
// when R is below the smallest growth factor (or not a number), GrowthTooLarge above the largest.
IrrStatus AddTerm(double &f, double &d, double amount, double growth, double years)
{
    if (!(growth >= kMinGrowth))
        return IrrStatus::TermFailed;
    if (growth > kMaxGrowth)
        return IrrStatus::GrowthTooLarge;
    if (years == 0) {
        f += amount;
        return IrrStatus::Converged;
    }
    const double g = std::pow(growth, -years);
    f += amount * g;
    d += (0 - amount * years) * (g / growth);
    if (std::abs(d) < 1e-25)
        d = 0;
    return IrrStatus::Converged;
}

// A starting point must be a positive growth factor; any other starts from 1 (a rate of 0).
double positiveStart(double start)
{
    return start > 0 ? start : 1.0;
}

} // namespace

const char *irrStatusText(IrrStatus status)
{
    switch (status) {
    case IrrStatus::Converged:
        return "converged";
    case IrrStatus::ZeroDerivativeWithFlows:
        return "the derivative became zero";
    case IrrStatus::NoConvergence:
        return "no convergence";
    case IrrStatus::TermFailed:
        return "a term failed or the derivative became zero";
    case IrrStatus::NoFlows:
        return "no flows";
    case IrrStatus::GrowthTooLarge:
        return "the growth factor became too large";
    }
    return "unknown";
}

IrrStatus TqIRR::ComputeIrr(std::span<const IrrCashFlow> flows,
                            DayNumber endDate,
                            Currency endValue,
                            double &rate)
{
    const IrrCashFlow end{endDate, endValue};
    return Compute(flows, std::span(&end, 1), Mode::EndValue, rate);
}

IrrStatus TqIRR::ComputeIrrWithFlows(std::span<const IrrCashFlow> flows,
                                     std::span<const IrrCashFlow> extraFlows,
                                     double &rate)
{
    return Compute(flows, extraFlows, Mode::ExtraFlows, rate);
}

IrrStatus TqIRR::Compute(std::span<const IrrCashFlow> flows,
                         std::span<const IrrCashFlow> extraFlows,
                         Mode mode,
                         double &rate)
{
    // Starting point: with P the money out and N the money in, 2 + N/P guesses the growth of the whole
    // period.
    double positive = 0;
    double other = 0;
    for (std::span<const IrrCashFlow> list : {flows, extraFlows}) {
        for (const IrrCashFlow &flow : list) {
            const double amount = flow.amount.toDouble();
            (amount > 0 ? positive : other) += amount;
        }
    }
    const double start = positive != 0 ? (positive + other) / positive + 1 : 1.0;

    double growth = 1.0;
    const IrrStatus status = Solve(flows, extraFlows, mode, start, growth);
    // Percent rounded to the nearest hundredth; + 0.0 turns a rounded -0 into 0.
    rate = status == IrrStatus::Converged ? std::round((growth - 1) * 10000) / 100 + 0.0 : 0.0;
    return status;
}

IrrStatus TqIRR::Solve(std::span<const IrrCashFlow> flows,
                       std::span<const IrrCashFlow> extraFlows,
                       Mode mode,
                       double start,
                       double &growth)
{
    retry_ = false;
    if (flows.empty()) {
        growth = 1.0;
        return IrrStatus::NoFlows;
    }
    const DayNumber origin = flows.front().date;
    // The second starting point is the negated first; a run from the same point again would repeat the
    // first run exactly, so then there is none.
    const double firstStart = positiveStart(start);
    const double secondStart = positiveStart(-start);
    const bool canRetry = secondStart != firstStart;

    // Adds every flow of the list to f and d; false when a term failed and ends the solve. A failing term
    // that may be left out once the second start is in use is skipped instead.
    auto addTerms = [&](std::span<const IrrCashFlow> list, bool mayLeaveOut, double &f, double &d) {
        for (const IrrCashFlow &flow : list) {
            const double years = (flow.date - origin) / kDaysPerYear;
            if (AddTerm(f, d, flow.amount.toDouble(), growth, years) == IrrStatus::Converged)
                continue;
            if (mayLeaveOut && retry_)
                continue;
            retry_ = true;
            return false;
        }
        return true;
    };

    growth = firstStart;
    IrrStatus status = IrrStatus::Converged;
    for (int i = 0;;) {
        double f = 0;
        double d = 0;
        if (i > kIterationLimit) {
            if (retry_ || !canRetry) {
                status = IrrStatus::NoConvergence;
                break;
            }
            retry_ = true;
            growth = secondStart;
            i = 1;
        }
        if (!addTerms(flows, mode == Mode::ExtraFlows, f, d) || !addTerms(extraFlows, true, f, d)) {
            status = IrrStatus::TermFailed;
            break;
        }

        if (std::abs(f) < kTolerance)
            break;
        if (d == 0) {
            retry_ = true;
            status = mode == Mode::ExtraFlows ? IrrStatus::ZeroDerivativeWithFlows
                                              : IrrStatus::TermFailed;
            break;
        }
        // A step that would take R to the smallest growth factor or below is halved until R stays above it,
        // so a holding that lost more than half its value still converges.
        double step = f / d;
        double next = growth - step;
        while (next <= kMinGrowth && std::isfinite(step)) {
            step /= 2;
            next = growth - step;
        }
        if (next > kMaxGrowth) {
            status = IrrStatus::GrowthTooLarge;
            break;
        }
        const bool settled = std::abs(next - growth) < kTolerance;
        growth = next;
        if (settled)
            break;
        ++i;
    }
    if (status != IrrStatus::Converged)
        growth = 1.0;
    return status;
}

} // namespace qb
