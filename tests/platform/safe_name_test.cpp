// The safe file-name function against hostile names.
#include "platform/safe_name.h"

#include <gtest/gtest.h>

namespace qb {
namespace {

// Each name in the table either maps to one file-name component or, where out is std::nullopt, is
// refused.
TEST(SafeName, HostileNamesStayOneComponent)
{
    using namespace std::string_literals;
    struct Case
    {
        std::string in;
        std::optional<std::string> out;
    } cases[] = {
        {"BHPASX", "BHPASX"},
        {"A.B C&D", "A.B C&D"},
        {"../x", "..%2Fx"},
        {"a/b", "a%2Fb"},
        {"a\\b", "a%5Cb"},
        {"..", "%2E%2E"},
        {".", "%2E"},
        {"...", "..."},
        {"", std::nullopt},
        {"a\0b"s, "a%00b"},
        {"tab\there\n", "tab%09here%0A"},
        {"100%", "100%25"},
        {"\x7f", "%7F"},
        {"caf\xe9", "caf\xe9"},
        {std::string(255, 'x'), std::string(255, 'x')},
        {std::string(256, 'x'), std::nullopt},
        {std::string(100, '/'), std::nullopt}, // 300 bytes once encoded
    };
    for (const Case &c : cases) {
        const auto got = safeFileName(c.in);
        EXPECT_EQ(got, c.out) << c.in;
        // On every accepted name, check that it has no slash or NUL byte and is not "..".
        if (got) {
            EXPECT_EQ(got->find('/'), std::string::npos);
            EXPECT_EQ(got->find('\0'), std::string::npos);
            EXPECT_NE(*got, "..");
        }
    }
}

TEST(SafeName, DistinctNamesStayDistinct)
{
    // Because '%' is encoded too, "a%2Fb" becomes "a%252Fb" and cannot collide with "a/b", which
    // becomes "a%2Fb".
    EXPECT_NE(safeFileName("a/b"), safeFileName("a%2Fb"));
    EXPECT_NE(safeFileName(".."), safeFileName("%2E%2E"));
}

} // namespace
} // namespace qb
