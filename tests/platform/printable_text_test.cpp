// Printable codes: single-byte Windows-1252 characters, control bytes and undefined bytes refused.
#include "platform/printable_text.h"

#include <gtest/gtest.h>

#include <string>

namespace qb {
namespace {

TEST(PrintableText, ControlAndUndefinedBytesAreRefusedEveryOtherByteIsACharacter)
{
    using namespace std::string_literals;
    const struct
    {
        std::string code;
        bool printable;
    } cases[] = {
        {"BHP", true},
        {"A B.C-&", true},
        {"CAF\xc9", true},  // É, one character
        {"\xc3\x89", true}, // UTF-8 bytes are two Windows-1252 characters
        {"\x80\x9f\xa0\xff", true},
        {"~", true},
        {"", false},
        {"A\0BASX"s, false},
        {"AIR\t", false},
        {"\x1f", false},
        {"\x7f", false},
        {"A\x81", false},
        {"\x8d", false},
        {"\x8f", false},
        {"\x90", false},
        {"\x9d", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isPrintableCode(c.code), c.printable) << testing::PrintToString(c.code);
    EXPECT_TRUE(isPrintableText(""));
}

} // namespace
} // namespace qb
