/*
 * Checks the trace of actions, which is written as one JSON object per line to a file and copied
 * to the system log. The tests inject the clock, the log, the environment and the file's place, so
 * exact lines can be compared and failures provoked. The later tests cover the parts that callers
 * put into a line: the input event, the timestamp, and the details of end and sheet lines.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <string_view>

#include "actions/action_trace.h"
#include "actions/trace_details.h"
#include "platform/fake/fake_system_log.h"
#include "testing/temp_folder.h"

namespace tarnwick {
namespace {

// A file that cannot be opened gives an empty list, so the size check in the caller fails rather
// than the read.
std::vector<std::string> fileLines(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// 2024-05-01T12:34:56.789Z
const WallTime kAt = WallTime{} + std::chrono::milliseconds(1714566896789LL);

TEST(ActionTrace, WritesSortedCompactLinesAndCreatesTheFolder) {
    testing::TempFolder home;
    // Two levels of the path do not exist yet, so the trace has to create folders recursively.
    const auto file = home.path() / "missing" / "Tarn Wick" / "action-trace.jsonl";
    auto log = std::make_shared<FakeSystemLog>();
    ActionTrace trace(file, log, [] { return kAt; });

    // The "event" key collides on purpose with the event name passed to record; the expected line
    // shows that the argument "end" wins. The inner braces of "requested" and "bootout" become
    // JSON arrays.
    nlohmann::json details = {{"path", "removeApp"}, {"label", "Some/App"},
                              {"force", true},       {"requested", {700, 701}},
                              {"event", "ignored"},  {"bootout", {"org.example/a"}}};
    auto line =
        trace.record("end", details, CallSite{"actions/store.cpp", 42, "void removeApp(int)"});
    // Keys are in alphabetical order whatever the order above, and each slash is written as "\/".
    // The line number is joined to the file name by a colon and followed by the function.
    const std::string expected =
        R"x({"at":"2024-05-01T12:34:56.789Z","bootout":["org.example\/a"],"caller":"actions\/store.cpp:42 void removeApp(int)",)x"
        R"x("event":"end","force":true,"label":"Some\/App","path":"removeApp","requested":[700,701]})x";
    EXPECT_EQ(line, expected);
    // A second record shows that lines are appended: the first one must still be there, unchanged.
    trace.record("menu_click", {{"label", "Quit"}}, CallSite{"a", 1, "f"});
    auto lines = fileLines(file);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], expected);
    EXPECT_EQ(log->lines().front(), (FakeSystemLog::Line{"destructive", expected}));
}

TEST(ActionTrace, DropsLinesItCannotWrite) {
    testing::TempFolder home;
    auto log = std::make_shared<FakeSystemLog>();
    ActionTrace trace(home.path() / "action-trace.jsonl", log, [] { return kAt; });
    // The byte 0xFF is not valid UTF-8, and nlohmann refuses to dump it. The two checks below show
    // that the log gets nothing and no file is created in that case.
    EXPECT_EQ(trace.record("end", {{"label", "bad \xff"}}, CallSite{"a", 1, "f"}), std::nullopt);
    EXPECT_TRUE(log->lines().empty());
    EXPECT_FALSE(std::filesystem::exists(home.path() / "action-trace.jsonl"));

    // The file's place is taken by a folder: the line is dropped, nothing throws, and the first
    // failure only is told.
    std::filesystem::create_directories(home.path() / "blocked.jsonl");
    std::vector<std::string> told;
    // Passing a null log is allowed. The last argument receives a description of the problem.
    ActionTrace blocked(
        home.path() / "blocked.jsonl", nullptr, [] { return kAt; },
        [&](const std::string& problem) { told.push_back(problem); });
    // Two failing records, so that the single message expected below proves the second failure
    // stays quiet.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(blocked.record("end", nlohmann::json::object(), CallSite{"a", 1, "f"}),
                  std::nullopt);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told.front().find("blocked.jsonl"), std::string::npos) << told.front();
}

// Whether `text` has the shape of `pattern`, where '9' stands for any digit and every other
// character for itself. (std::regex is avoided: GCC 12 warns falsely inside it under ASan.)
bool shaped(std::string_view text, std::string_view pattern) {
    if (text.size() != pattern.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        // With the pattern "99-9", "24-5" passes, while "24-x" fails on the digit and "24:5" on
        // the dash.
        if (pattern[i] == '9' ? !digit : text[i] != pattern[i]) return false;
    }
    return true;
}

TEST(ActionTrace, CallSiteFromSourceLocation) {
    testing::TempFolder home;
    // Neither a clock nor a call site is given here, so the defaults are what this test looks at.
    // Their values change from run to run or edit to edit, hence the checks on shape only.
    ActionTrace trace(home.path() / "t.jsonl", nullptr);
    auto line = trace.record("sheet_open", {{"sheet", "removeApp"}});
    ASSERT_TRUE(line);
    auto json = nlohmann::json::parse(*line);
    const std::string caller = json["caller"].get<std::string>();
    // The caller starts at the last folder, so the place where the sources were built does not
    // show in the trace.
    const std::string_view file = "actions/action_trace_test.cpp:";
    ASSERT_TRUE(caller.starts_with(file)) << caller;
    const std::size_t space = caller.find(' ', file.size());
    ASSERT_NE(space, std::string::npos) << caller;
    // At least one character must stand between the colon and the space; otherwise the digit loop
    // below would pass without checking anything.
    EXPECT_GT(space, file.size()) << caller;
    for (std::size_t i = file.size(); i < space; ++i)
        EXPECT_TRUE(std::isdigit(caller[i])) << caller;
    // GoogleTest puts the body of a TEST into a method called TestBody, which is the function name
    // the compiler reports.
    EXPECT_NE(caller.find("TestBody", space), std::string::npos) << caller;
    EXPECT_TRUE(shaped(json["at"].get<std::string>(), "9999-99-99T99:99:99.999Z")) << json["at"];
}

TEST(ActionTrace, InputRecords) {
    struct Row {
        const char* name;
        std::optional<InputEvent> event;
        std::string expected;
    };
    // Ages are rounded to milliseconds: 10 - 9.8764 = 0.1236 becomes 0.124. An event later than
    // now keeps its negative age, 10 - 11 = -1.0, where the ActionCause text shows zero. The key
    // code is written for key events only, and the source fields only when there is a source.
    const std::vector<Row> rows = {
        {"none", std::nullopt, R"({"kind":"none"})"},
        {"left click", InputEvent{1, 9.8764, 0, {}}, R"({"ageSec":0.124,"kind":"mouse","type":1})"},
        {"right click is other", InputEvent{3, 10, 0, {}},
         R"({"ageSec":0.0,"kind":"other","type":3})"},
        {"key", InputEvent{10, 9.5, 36, {}},
         R"({"ageSec":0.5,"keyCode":36,"kind":"key","type":10})"},
        {"window-server event", InputEvent{2, 11, 0, EventSource{812, 1}},
         R"({"ageSec":-1.0,"kind":"mouse","sourcePid":812,"sourceState":1,"type":2})"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ActionTrace::trigger(row.event, 10).dump(), row.expected) << row.name;
}

TEST(ActionTrace, TimestampsAndDefaultLocation) {
    EXPECT_EQ(ActionTrace::timestamp(kAt), "2024-05-01T12:34:56.789Z");
    // One millisecond before the epoch must round down to the previous second. Cutting toward zero
    // would give second 0 with -1 milliseconds.
    EXPECT_EQ(ActionTrace::timestamp(WallTime{} - std::chrono::milliseconds(1)),
              "1969-12-31T23:59:59.999Z");
    // A stand-alone lookup that knows one variable, so the result does not depend on the
    // environment the tests run in.
    auto env = [](const std::string& name) -> std::optional<std::string> {
        if (name == "XDG_DATA_HOME") return "/data";
        return std::nullopt;
    };
    EXPECT_EQ(ActionTrace::defaultFile(env),
              std::filesystem::path("/data/Tarn Wick/action-trace.jsonl"));
}

TEST(ActionTrace, DetailsOfEndAndSheetLines) {
    // The requested pids are written as given, in order and with the 0, even though only 30 was
    // signalled. The optional lists not set here leave no keys.
    const EndTraceDetails perform{.path = "perform",
                                  .source = "notification",
                                  .label = "Quit Slack",
                                  .force = false,
                                  .requested = {30, 0, 31},
                                  .signaled = {30}};
    EXPECT_EQ(
        perform.toJson().dump(),
        R"({"force":false,"label":"Quit Slack","path":"perform","requested":[30,0,31],"signaled":[30],)"
        R"("source":"notification"})");
    // An optional list that is set but empty is still written: "gone":[] says that it was looked
    // at, which a missing key would not.
    const EndTraceDetails removal{.path = "removeApp",
                                  .source = "dashboard",
                                  .label = "Slack",
                                  .force = true,
                                  .requested = {70},
                                  .signaled = {70, 71},
                                  .skipped = std::vector<Pid>{72},
                                  .bootout = std::vector<std::string>{"a.b"},
                                  .gone = std::vector<Pid>{}};
    EXPECT_EQ(
        removal.toJson().dump(),
        R"({"bootout":["a.b"],"force":true,"gone":[],"label":"Slack","path":"removeApp","requested":[70],)"
        R"("signaled":[70,71],"skipped":[72],"source":"dashboard"})");
    // signaled is not optional, so its empty list appears as [], and disable appears although it
    // is false, because it was set.
    const EndTraceDetails job{.path = "stopBackgroundJob",
                              .source = "dashboard",
                              .label = "sync.service",
                              .force = true,
                              .requested = {5},
                              .signaled = {},
                              .scope = "userAgent",
                              .disable = false,
                              .error = "systemctl stop failed"};
    EXPECT_EQ(
        job.toJson().dump(),
        R"({"disable":false,"error":"systemctl stop failed","force":true,"label":"sync.service",)"
        R"("path":"stopBackgroundJob","requested":[5],"scope":"userAgent","signaled":[],)"
        R"("source":"dashboard"})");
    const EndTraceDetails session{.path = "stopAgentSession",
                                  .source = "menu",
                                  .label = "Stop Claude session x",
                                  .requested = {9}};
    // An unset force leaves the key out, which keeps "not stated" apart from false.
    EXPECT_FALSE(session.toJson().contains("force"));

    EXPECT_EQ(sheetOpenDetails(DashboardConfirm::removeApp, "Delete?", true).dump(),
              R"({"app":{"active":true},"sheet":"removeApp","title":"Delete?"})");
    // The choice is worked out from the sheet and the response, as for ActionCause: 1002 on
    // closeAction is "Force quit". An absent event still gives a trigger object, with kind "none".
    EXPECT_EQ(
        sheetResponseDetails(DashboardConfirm::closeAction, "Quit?", 1002,
                             ActionTrace::trigger({}, 0))
            .dump(),
        R"({"choice":"Force quit","response":1002,"sheet":"closeAction","title":"Quit?","trigger":{"kind":"none"}})");
    EXPECT_EQ(sheetResponseDetails(DashboardConfirm::closeAction, "Quit?", 1000, {}).at("choice"),
              "Cancel");
}

}  // namespace
}  // namespace tarnwick
