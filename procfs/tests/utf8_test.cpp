#include "pellmark/utf8.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

TEST(Utf8, ValidatesAndReplacesMaximalSubparts) {
    struct Row {
        const char* name;
        std::string bytes;
        bool valid;
        std::string replaced;
    };
    const std::string fffd = "\xEF\xBF\xBD";
    const std::vector<Row> rows = {
        {"ascii", "abc", true, "abc"},
        {"empty", "", true, ""},
        {"two, three and four bytes", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", true,
         "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"a NUL is a character", std::string("nul\0in", 6), true, std::string("nul\0in", 6)},
        {"stray continuation", "a\x80z", false, "a" + fffd + "z"},
        {"0xFF", "a\xFFz", false, "a" + fffd + "z"},
        {"after a long ASCII run", "abcdefghijklmnop\xFF", false, "abcdefghijklmnop" + fffd},
        {"overlong slash", "\xC0\xAF", false, fffd + fffd},
        {"overlong three-byte form", "\xE0\x80\xAF", false, fffd + fffd + fffd},
        {"surrogate", "\xED\xA0\x80", false, fffd + fffd + fffd},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", false, fffd + fffd + fffd + fffd},
        {"truncated at the end", "a\xC3", false, "a" + fffd},
        {"truncated three-byte sequence: one replacement", "\xE2\x82z", false, fffd + "z"},
        {"truncated before ascii", "\xF0\x9F\x98z", false, fffd + "z"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(isValidUtf8(row.bytes), row.valid) << row.name;
        EXPECT_EQ(replacingInvalidUtf8(row.bytes), row.replaced) << row.name;
        std::string appended = "kept:";
        appendReplacingInvalidUtf8(appended, row.bytes);
        EXPECT_EQ(appended, "kept:" + row.replaced) << row.name;
    }
}

TEST(Utf8, AsciiPrefix) {
    EXPECT_EQ(asciiPrefix(""), 0u);
    EXPECT_EQ(asciiPrefix("plain text, longer than eight"), 29u);
    EXPECT_EQ(asciiPrefix("abcdefghij\xC3\xA9"), 10u);
    EXPECT_EQ(asciiPrefix("\xC3\xA9z"), 0u);
}

}  // namespace
}  // namespace tarnwick
