/*
 * Byte strings go through two separate stages: one makes any bytes valid UTF-8, the other takes
 * text and replaces characters that could steer a terminal or reorder what is shown. Both put
 * U+FFFD where something was taken out, so a reader can see that it was. The length of the leading
 * ASCII run is checked on its own at the end.
 */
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
    // Bytes that begin a possible sequence but break off share one replacement, so E2 82 before
    // "z" gives one. A byte that cannot go on from the one before stands alone: after ED no A0 is
    // allowed, so the surrogate ED A0 80 gives three. Strings with a NUL need their length spelled
    // out, since the literal would end there otherwise.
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
        // The appending form must leave what the target already holds, hence the "kept:" in front.
        appendReplacingInvalidUtf8(appended, row.bytes);
        EXPECT_EQ(appended, "kept:" + row.replaced) << row.name;
    }
}

TEST(Utf8, PrintableTextNeutralisesControlAndBidiCharacters) {
    const std::string fffd = "\xEF\xBF\xBD";
    const struct {
        const char* name;
        std::string text;
        // Just the control character is replaced: a terminal escape without its ESC is
        // harmless-looking plain text, and "[2J" stays readable. The neighbours row pins the edges
        // of the ranges: U+200D, U+202F, U+2065 and U+206A lie one outside and must pass.
        std::string shown;
    } rows[] = {
        {"plain names pass", "Google Chrome", "Google Chrome"},
        {"letters of other scripts pass",
         "caf\xC3\xA9 \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xF0\x9F\x98\x80",
         "caf\xC3\xA9 \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xF0\x9F\x98\x80"},
        {"a terminal escape loses its ESC", "\x1B[2Jbad", fffd + "[2Jbad"},
        {"line feed, tab and NUL", std::string("a\nb\tc\0d", 7),
         "a" + fffd + "b" + fffd + "c" + fffd + "d"},
        {"DEL", "a\x7F", "a" + fffd},
        {"C1 controls (CSI, NEL)",
         "a\xC2\x9B"
         "1m\xC2\x85",
         "a" + fffd + "1m" + fffd},
        {"U+00A0 is no control",
         "a\xC2\xA0"
         "b",
         "a\xC2\xA0"
         "b"},
        {"right-to-left override", "evil\xE2\x80\xAEgpj.exe", "evil" + fffd + "gpj.exe"},
        {"every embedding and override", "\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD",
         fffd + fffd + fffd + fffd},
        {"isolates", "\xE2\x81\xA6x\xE2\x81\xA7y\xE2\x81\xA8z\xE2\x81\xA9",
         fffd + "x" + fffd + "y" + fffd + "z" + fffd},
        {"marks", "\xE2\x80\x8E\xE2\x80\x8F\xD8\x9C", fffd + fffd + fffd},
        {"neighbours of the ranges pass", "\xE2\x80\x8D\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA",
         "\xE2\x80\x8D\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA"},
        {"a cut sequence at the end is left alone", "a\xE2\x80", "a\xE2\x80"},
    };
    for (const auto& row : rows) EXPECT_EQ(printableText(row.text), row.shown) << row.name;
    // This form keeps line feeds but not carriage returns, which could move the cursor back over
    // text already shown.
    EXPECT_EQ(printableLines("one\ntwo\r\x1B[K\xE2\x80\xAE"),
              "one\ntwo" + fffd + fffd + "[K" + fffd);
}

TEST(Utf8, AsciiPrefix) {
    EXPECT_EQ(asciiPrefix(""), 0u);
    EXPECT_EQ(asciiPrefix("plain text, longer than eight"), 29u);
    // The run ends in the middle of a second group of eight bytes, so the exact position counts,
    // not the last full group.
    EXPECT_EQ(asciiPrefix("abcdefghij\xC3\xA9"), 10u);
    // Counting stops at the first byte that is not ASCII; the "z" after it adds nothing.
    EXPECT_EQ(asciiPrefix("\xC3\xA9z"), 0u);
}

}  // namespace
}  // namespace tarnwick
