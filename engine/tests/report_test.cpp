/*
 * Compares text_report() with complete expected texts, down to blank lines and indents. An Advice
 * holds its actions before its breakdown, but the report prints headline, reasons, breakdown and
 * then actions, and leaves out an empty section with its heading. Further cases cover unusual
 * details and control characters.
 */
#include <gtest/gtest.h>

#include "output/report.h"

namespace tarnwick {
namespace {

TEST(TextReport, Layout) {
    struct Row {
        const char* what;
        Advice advice;
        std::string text;
    };
    // kind keeps its default, which prints as [quit].
    AdviceAction quit;
    quit.label = "Quit Slack";
    quit.pids = {10, 11};
    quit.reclaim_mb = 812;
    AdviceAction guide;
    guide.kind = ActionKind::Guide;
    guide.label = "Review login items";
    // The carriage return is dropped with the line break and does not reach the output.
    guide.detail = "First line\r\nSecond line";
    const std::vector<Row> rows = {
        {"headline only",
         {Level::Ok, "Memory healthy, swap 0%", {}, {}, {}},
         "[OK] Memory healthy, swap 0%\n"},
        {"reasons",
         {Level::Warn, "Load 5 on 1 cores: apps will start to lag", {"one", "two"}, {}, {}},
         "[WARN] Load 5 on 1 cores: apps will start to lag\n\n  - one\n  - two\n"},
        {"everything",
         {Level::Critical, "H", {"r"}, {quit, guide}, {"Slack: 812 MB (3 procs)"}},
         "[CRITICAL] H\n"
         "\n  - r\n"
         "\nWhat's using memory:\n  \xC2\xB7 Slack: 812 MB (3 procs)\n"
         "\nDo this:\n"
         "  1. [quit] Quit Slack (~812 MB)\n"
         "  2. [guide] Review login items (~0 MB)\n"
         "       First line\n"
         "       Second line\n"},
        {"breakdown without reasons",
         {Level::Ok, "H", {}, {}, {"a", "b"}},
         "[OK] H\n\nWhat's using memory:\n  \xC2\xB7 a\n  \xC2\xB7 b\n"},
    };
    for (const auto& r : rows) EXPECT_EQ(text_report(r.advice), r.text) << r.what;
}

TEST(TextReport, DetailEdgeLines) {
    AdviceAction a;
    a.label = "L";
    a.reclaim_mb = 5;
    a.detail = "only\n";
    Advice advice{Level::Warn, "H", {}, {a}, {}};
    EXPECT_EQ(text_report(advice),
              "[WARN] H\n\nDo this:\n  1. [quit] L (~5 MB)\n       only\n       \n");
    // An empty detail still prints one indented blank line, unlike an action with no detail at
    // all.
    advice.actions[0].detail = "";
    EXPECT_EQ(text_report(advice), "[WARN] H\n\nDo this:\n  1. [quit] L (~5 MB)\n       \n");
}

// Names come from processes, and a process may call itself anything: no escape sequence, bell,
// carriage return or line feed of theirs reaches the terminal or the notification as such.
TEST(TextReport, TextFromProcessesCannotDriveTheTerminal) {
    const std::string fffd = "\xEF\xBF\xBD";
    AdviceAction quit;
    // Escape, bell and the three-byte right-to-left override U+202E become one U+FFFD apiece; the
    // printable "[2Jevil" stays.
    quit.label = "Quit \x1b[2Jevil\a\xE2\x80\xAE";
    quit.reclaim_mb = 1;
    quit.detail = "fine\nline \x1b]0;title\x07";
    // The breakdown literal is split because \x9B would otherwise take in the following 1 as a hex
    // digit. U+009B is replaced, but the middle dot, which also starts with byte C2, is kept.
    const Advice advice{Level::Warn,
                        "H\rX",
                        {"r\x7f"},
                        {quit},
                        {"b\xC2\x9B"
                         "1m \xC2\xB7 ok"}};
    EXPECT_EQ(text_report(advice),
              "[WARN] H" + fffd + "X\n" + "\n  - r" + fffd + "\n" +
                  "\nWhat's using memory:\n  \xC2\xB7 b" + fffd + "1m \xC2\xB7 ok\n" +
                  "\nDo this:\n  1. [quit] Quit " + fffd + "[2Jevil" + fffd + fffd + " (~1 MB)\n" +
                  "       fine\n       line " + fffd + "]0;title" + fffd + "\n");
}

}  // namespace
}  // namespace tarnwick
