/*
 * Checks UTF-8 validation and repair against one table, so both functions must agree on which
 * bytes are broken.
 */
#include <gtest/gtest.h>

#include "common/utf8.h"

namespace tarnwick {
namespace {

TEST(Utf8, ValidatesAndReplacesMaximalSubparts) {
    struct Row {
        const char* name;
        std::string bytes;
        bool valid;
        std::string replaced;
    };
    // U+FFFD, the replacement character, in UTF-8.
    const std::string fffd = "\xEF\xBF\xBD";
    // A sequence that is valid until it breaks off gives one replacement, as E2 82 does. After ED
    // the byte A0 is not allowed, so ED A0 80 gives three. Split literals keep a following "b" out
    // of the hex escape.
    const std::vector<Row> rows = {
        {"ascii", "abc", true, "abc"},
        {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true,
         "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"stray continuation",
         "a\x80"
         "b",
         false, "a" + fffd + "b"},
        {"overlong slash", "\xC0\xAF", false, fffd + fffd},
        {"surrogate", "\xED\xA0\x80", false, fffd + fffd + fffd},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", false, fffd + fffd + fffd + fffd},
        {"truncated at the end", "a\xE2\x82", false, "a" + fffd},
        {"truncated before ascii",
         "\xF0\x9F\x98"
         "x",
         false, fffd + "x"},
        {"0xFF", "\xFF", false, fffd},
        {"empty", "", true, ""},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(isValidUtf8(row.bytes), row.valid) << row.name;
        EXPECT_EQ(replacingInvalidUtf8(row.bytes), row.replaced) << row.name;
    }
}

}  // namespace
}  // namespace tarnwick
