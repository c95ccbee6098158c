// The movie's speed in the settings store: the default, the typed texts, and the bounds that keep a
// timer from spinning or overflowing.
#include "view/movie_time.h"

#include <gtest/gtest.h>

#include "database/registry_keys.h"
#include "platform/registry.h"
#include "temp_dir.h"

namespace qb {
namespace {

TEST(MovieTime, StoredSecondsWithinTheBounds)
{
    test::TempDir dir;
    Registry registry(dir / "registry.db");
    EXPECT_EQ(LoadMovieTime(registry), 5) << "no key";
    registry.setRootKey(RootKey::LocalMachine);
    ASSERT_TRUE(registry.OpenKey(kSettingsKey, true));
    registry.WriteString("MovieTime", "fast");
    registry.CloseKey();
    EXPECT_EQ(LoadMovieTime(registry), 5) << "not an integer";

    struct Case
    {
        int saved, loaded;
    } cases[] = {{3, 3}, {0, 1}, {-7, 1}, {kMaxMovieSeconds + 1, kMaxMovieSeconds}};
    for (const Case &c : cases) {
        SaveMovieTime(registry, c.saved);
        EXPECT_EQ(LoadMovieTime(registry), c.loaded) << c.saved;
    }
    // A value stored by other means is held within the bounds as it is read.
    ASSERT_TRUE(registry.OpenKey(kSettingsKey, false));
    registry.WriteInteger("MovieTime", 0);
    registry.CloseKey();
    EXPECT_EQ(LoadMovieTime(registry), 1);
}

TEST(MovieTime, TypedTexts)
{
    struct Case
    {
        const char *text;
        int seconds;
    } cases[] = {{"7", 7},
                 {"abc", 1},
                 {"0", 1},
                 {"-3", 1},
                 {"", 1},
                 {"2x", 1},
                 {"99999999999", kMaxMovieSeconds}};
    for (const Case &c : cases)
        EXPECT_EQ(movieSecondsOfText(c.text), c.seconds) << c.text;
}

} // namespace
} // namespace qb
