/*
 * Checks the small text helpers for strict number parsing, splitting, trimming, lower case and
 * paths. The checks share no state, and each compares a call with a fixed result.
 */
#include <gtest/gtest.h>

#include <limits>

#include "common/text_pieces.h"

namespace tarnwick {
namespace {

TEST(TextPieces, ParsesSignedDecimalsExactly) {
    struct Row {
        const char* text;
        std::optional<std::int32_t> expected;
    };
    // The whole text must be a number that fits: 2147483647 passes and one more gives no value, as
    // do a space on either side and a second sign.
    const std::vector<Row> rows = {
        {"0", 0},
        {"+12", 12},
        {"-12", -12},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1x", std::nullopt},
        {"0x10", std::nullopt},
        {"99999999999999999999999", std::nullopt},
    };
    for (const auto& row : rows) EXPECT_EQ(parseInt32(row.text), row.expected) << row.text;
    EXPECT_EQ(parseInt64("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(parseInt64("9223372036854775808"), std::nullopt);
}

TEST(TextPieces, SplitsAndTrims) {
    EXPECT_EQ(splitKeepingEmpty("a,,b,", ','), (std::vector<std::string_view>{"a", "", "b", ""}));
    // Empty text is still one piece, an empty one, so the result has at least one element.
    EXPECT_EQ(splitKeepingEmpty("", ','), (std::vector<std::string_view>{""}));
    EXPECT_EQ(splitLines("a\r\nb\n\nc"), (std::vector<std::string_view>{"a", "b", "", "c"}));
    EXPECT_EQ(trim(" \t x y \n"), "x y");
    EXPECT_EQ(trim(" \t "), "");
    EXPECT_EQ(trim("..a.b..", "."), "a.b");
    EXPECT_EQ(toLowerAscii("MiXeD É"), "mixed É");
    EXPECT_EQ(lastPathComponent("/a/b/c"), "c");
    EXPECT_EQ(lastPathComponent("plain"), "plain");
    // A path ending in a slash has an empty last part.
    EXPECT_EQ(lastPathComponent("/a/"), "");
}

}  // namespace
}  // namespace tarnwick
