#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collect/utf8_text.h"

namespace tarnwick {
namespace {

const std::string kFffd = "\xEF\xBF\xBD";

TEST(Utf8Text, InvalidSequencesBecomeReplacementCharacters) {
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"plain", "plain"},
        {"caf\xC3\xA9 \xF0\x9F\x9A\xA8", "caf\xC3\xA9 \xF0\x9F\x9A\xA8"},
        {"a\xFF" "b", "a" + kFffd + "b"},
        {"\xC3", kFffd},                                  // truncated at the end
        {"\xE2\x9A" "x", kFffd + "x"},                    // truncated three-byte form: one replacement
        {"\xC0\xAF", kFffd + kFffd},                      // overlong
        {"\xED\xA0\x80", kFffd + kFffd + kFffd},          // surrogate
        {"\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},  // above U+10FFFF
        {"\x80\x80", kFffd + kFffd},                      // stray continuation bytes
    };
    for (const auto& [in, out] : rows) EXPECT_EQ(utf8_lossy(in), out);
}

TEST(Utf8Text, TrimCountAndPrefix) {
    EXPECT_EQ(trim_unicode(" \t\xC2\xA0title\xE3\x80\x80\n"), "title");
    EXPECT_EQ(trim_unicode("\x1dkeep\x1f"), "\x1dkeep\x1f");  // separators are not white space
    EXPECT_EQ(trim_unicode("   "), "");
    EXPECT_EQ(utf8_length("a\xC3\xA9\xF0\x9F\x9A\xA8"), 3u);
    EXPECT_EQ(utf8_prefix("a\xC3\xA9\xF0\x9F\x9A\xA8", 2), "a\xC3\xA9");
    EXPECT_EQ(utf8_prefix("ab", 5), "ab");
}

}  // namespace
}  // namespace tarnwick
