// Internal rate of return: the status of each way a solve ends, the spreadsheet XIRR example, heavy
// losses, and single-period holdings against the closed form.
#include "analysis/irr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace qb {
namespace {

Currency money(double units)
{
    return Currency::fromDouble(units);
}

TEST(Irr, StatusOfEachEnding)
{
    struct Case
    {
        const char *name;
        std::vector<IrrCashFlow> flows;
        std::vector<IrrCashFlow> extra; // with extraFlows: ComputeIrrWithFlows; else the end flow below
        bool withFlows;
        IrrCashFlow end;
        IrrStatus status;
        double rate;
        bool retried; // switched to the second start or met an error
    } cases[] = {
        {"empty", {}, {}, false, {365, money(100)}, IrrStatus::NoFlows, 0, false},
        {"empty with flows", {}, {{365, money(100)}}, true, {}, IrrStatus::NoFlows, 0, false},
        {"ten percent in a year",
         {{0, money(-1000)}},
         {},
         false,
         {365, money(1100)},
         IrrStatus::Converged,
         10.0,
         false},
        {"end value on the first day: zero derivative",
         {{0, money(-1000)}},
         {},
         false,
         {0, money(500)},
         IrrStatus::TermFailed,
         0,
         true},
        {"same with extra flows",
         {{0, money(-1000)}},
         {{0, money(500)}},
         true,
         {},
         IrrStatus::ZeroDerivativeWithFlows,
         0,
         true},
        // Only money paid in: the sum falls as R grows, and Newton's steps carry R past its limit.
        {"no positive flow",
         {{0, money(-1000)}, {365, money(-1000)}},
         {},
         false,
         {730, money(0)},
         IrrStatus::GrowthTooLarge,
         0,
         false},
        // 1000 - 2000 x + 2000 x^2 (x = 1/R) has no root: neither start converges.
        {"no root",
         {{0, money(1000)}, {365, money(-2000)}, {730, money(2000)}},
         {},
         true,
         {},
         IrrStatus::NoConvergence,
         0,
         true},
    };
    for (const Case &c : cases) {
        TqIRR irr;
        double rate = -7;
        const IrrStatus status = c.withFlows
                                     ? irr.ComputeIrrWithFlows(c.flows, c.extra, rate)
                                     : irr.ComputeIrr(c.flows, c.end.date, c.end.amount, rate);
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_EQ(rate, c.rate) << c.name;
        EXPECT_EQ(irr.retried(), c.retried) << c.name;
    }
}

// The worked example of the spreadsheet XIRR function.
TEST(Irr, SpreadsheetXirrExample)
{
    const std::vector<IrrCashFlow> flows = {
        {dayNumberFromDate(2008, 1, 1), money(-10000)},
        {dayNumberFromDate(2008, 3, 1), money(2750)},
        {dayNumberFromDate(2008, 10, 30), money(4250)},
        {dayNumberFromDate(2009, 2, 15), money(3250)},
    };
    const IrrCashFlow end{dayNumberFromDate(2009, 4, 1), money(2750)};
    TqIRR irr;
    double rate = 0;
    ASSERT_EQ(irr.ComputeIrr(flows, end.date, end.amount, rate), IrrStatus::Converged);
    EXPECT_EQ(rate, 37.34);

    // The end value and the last two flows given as extra flows instead.
    const std::vector<IrrCashFlow> firstThree(flows.begin(), flows.begin() + 3);
    const std::vector<IrrCashFlow> extra = {flows[3], end};
    rate = 0;
    ASSERT_EQ(irr.ComputeIrrWithFlows(firstThree, extra, rate), IrrStatus::Converged);
    EXPECT_EQ(rate, 37.34);
}

// A start guess at or below zero and Newton steps that would make R negative: the solve restarts from
// R = 1 and halves such steps, so large losses still give their rate.
TEST(Irr, HeavyLossesConverge)
{
    struct Case
    {
        double endValue;
        double rate;
    } cases[] = {{400, -60.0}, {100, -90.0}, {1, -99.9}, {499, -50.1}};
    for (const Case &c : cases) {
        TqIRR irr;
        double rate = 0;
        ASSERT_EQ(irr.ComputeIrr({{{0, money(-1000)}}}, 365, money(c.endValue), rate),
                  IrrStatus::Converged)
            << c.endValue;
        EXPECT_EQ(rate, c.rate) << c.endValue;
    }
}

// One purchase and a later worth: the rate is ((end / start)^(365 / days) - 1) x 100.
TEST(Irr, SinglePeriodMatchesClosedForm)
{
    struct Case
    {
        double paid, worth;
        int days;
    } cases[] = {
        {1000, 1500, 500},
        {2500, 2000, 90},
        {1234.56, 1300.07, 3650},
        {100, 101, 1},
        {5000, 5000, 200},
        {1000, 300, 1000},
    };
    for (const Case &c : cases) {
        const double expected = (std::pow(c.worth / c.paid, 365.0 / c.days) - 1) * 100;
        const DayNumber bought = dayNumberFromDate(2001, 5, 17);
        TqIRR irr;
        double rate = 0;
        ASSERT_EQ(irr.ComputeIrr({{{bought, money(-c.paid)}}}, bought + c.days, money(c.worth), rate),
                  IrrStatus::Converged)
            << c.paid << " " << c.worth << " " << c.days;
        EXPECT_NEAR(rate, expected, 0.0051) << c.paid << " " << c.worth << " " << c.days;
        EXPECT_EQ(rate, std::round(rate * 100) / 100) << "rounded to hundredths";
    }
}

} // namespace
} // namespace qb
