// The one-shot deadline on a monotonic clock.
#include <gtest/gtest.h>

#include "platform/one_shot_deadline.h"

namespace qb {
namespace {

using namespace std::chrono_literals;

TEST(OneShotDeadline, PassesOnlyOnceTheClockIsLaterThanIt)
{
    ManualMonotonicClock clock;
    OneShotDeadline deadline(clock);
    EXPECT_FALSE(deadline.check(1, 0)); // arming answers false
    EXPECT_FALSE(deadline.check(0, 0));
    clock.advance(999ms);
    EXPECT_FALSE(deadline.check(0, 0));
    clock.advance(1ms); // exactly at the deadline: not yet later than it
    EXPECT_FALSE(deadline.check(0, 0));
    clock.advance(1ns);
    EXPECT_TRUE(deadline.check(0, 0));

    // Any seconds and milliseconds, also beyond a minute or a second.
    EXPECT_FALSE(deadline.check(90, 2500));
    clock.advance(92s + 499ms);
    EXPECT_FALSE(deadline.check(0, 0));
    clock.advance(2ms);
    EXPECT_TRUE(deadline.check(0, 0));
    EXPECT_FALSE(deadline.check(0, 1)); // milliseconds alone arm it too
}

TEST(OneShotDeadline, PauseRestsInSlicesWithThePumpBetween)
{
    ManualMonotonicClock clock;
    OneShotDeadline deadline(clock);
    const auto start = clock.now();
    int pumps = 0;
    deadline.pause(1s, [&] { ++pumps; });
    EXPECT_GT(clock.now() - start, 1s);
    EXPECT_LE(clock.now() - start, 1s + 2ms);
    EXPECT_GE(pumps, 10); // no slice longer than 100 ms

    const auto before = clock.now();
    deadline.pause(0ms, [&] { ++pumps; });
    EXPECT_EQ(clock.now(), before);
}

} // namespace
} // namespace qb
