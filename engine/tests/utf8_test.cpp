#include <gtest/gtest.h>

#include "common/utf8.h"

namespace tarnwick {
namespace {

TEST(Utf8, InvalidSequencesBecomeOneReplacementEach) {
    struct Row {
        std::string in;
        std::string out;
    };
    const std::string r = "\xEF\xBF\xBD";
    const Row rows[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},  // four-byte emoji
        {"a\xFF"
         "b",
         "a" + r + "b"},
        {"\xC3", r},  // truncated at the end
        {"\xE2\x82"
         "x",
         r + "x"},                            // truncated three-byte sequence: one replacement
        {"\xED\xA0\x80", r + r + r},          // surrogate: every byte is its own subpart
        {"\xC0\xAF", r + r},                  // overlong
        {"\xF4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
        {std::string("nul\0in", 6), std::string("nul\0in", 6)},
    };
    for (const auto& row : rows) EXPECT_EQ(to_valid_utf8(row.in), row.out) << row.in;
}

TEST(Utf8, CountsAndPrefixesScalarValues) {
    const std::string text = "a\xC3\xA9\xF0\x9F\x98\x80z";  // a é 😀 z
    EXPECT_EQ(scalar_count(text), 4u);
    EXPECT_EQ(prefix_bytes(text, 0), 0u);
    EXPECT_EQ(prefix_bytes(text, 2), 3u);
    EXPECT_EQ(prefix_bytes(text, 3), 7u);
    EXPECT_EQ(prefix_bytes(text, 10), text.size());
    EXPECT_TRUE(is_valid_utf8(text));
    EXPECT_FALSE(is_valid_utf8("abcdefghij\xFF"));
}

}  // namespace
}  // namespace tarnwick
