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
    AdviceAction quit;
    quit.label = "Quit Slack";
    quit.pids = {10, 11};
    quit.reclaim_mb = 812;
    AdviceAction guide;
    guide.kind = ActionKind::Guide;
    guide.label = "Review login items";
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
    advice.actions[0].detail = "";
    EXPECT_EQ(text_report(advice), "[WARN] H\n\nDo this:\n  1. [quit] L (~5 MB)\n       \n");
}

}  // namespace
}  // namespace tarnwick
