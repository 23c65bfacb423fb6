/*
 * Covers what happens around a run of the engine: choosing the binary, listing the places
 * searched, building the child's environment and arguments, and turning the captured output into a
 * snapshot or an error. The search is tested once against real files in a temporary folder and
 * twice with a predicate that records each candidate and refuses it, which exposes the order of
 * attempts. Run results are handwritten captures, so no engine has to be started.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "common/uuid.h"
#include "pellmark/utf8.h"
#include "snapshot/engine_launch.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

// A temporary folder with small files of chosen modes, removed at the end of the test.
class EngineFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // The random part keeps test processes that run at the same time out of each other's
        // folders, which matters because TearDown deletes the whole tree.
        root_ = fs::temp_directory_path() / ("pellmark-engine-" + Uuid::random().toString());
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path file(const std::string& relative, bool executable) {
        const fs::path p = root_ / relative;
        // An ofstream does not create missing folders. Without this step the file would not
        // appear, and neither the stream nor chmod would report it here.
        fs::create_directories(p.parent_path());
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the mode is set.
        std::ofstream(p) << "#!/bin/sh\n";
        ::chmod(p.c_str(), executable ? 0755 : 0644);
        return p;
    }

    fs::path root_;
};

TEST_F(EngineFolder, LocatesInOrderOfPreference) {
    const auto embedded = file("App/Resources/bin/tarnwick", true);
    const auto named = file("named/engine", true);
    const auto plain = file("plain/engine", false);
    const auto onPath1 = file("p1/tarnwick", false);
    const auto onPath2 = file("p2/tarnwick", true);
    // A folder with mode 0755 carries execute bits too, so a check of permissions alone would take
    // it for the engine.
    fs::create_directories(root_ / "d" / "tarnwick");
    ::chmod((root_ / "d" / "tarnwick").c_str(), 0755);
    // The pieces are a missing folder, an empty piece, p1 whose file has mode 0644, and p2. A
    // search of this path must pass over three pieces before it reaches onPath2.
    const std::string path = (root_ / "missing").string() + "::" + (root_ / "p1").string() + ":" +
                             (root_ / "p2").string();

    struct Row {
        const char* name;
        EngineSearch search;
        std::optional<fs::path> found;
    };
    // The four values of a search are the resources folder, the content of the variable, the
    // search path and the application's own folder, and they are tried in that order. Rows where
    // two places hold a usable engine prove the precedence: App/Resources/bin also has one, yet p2
    // wins when that folder is given only as the application's own.
    const std::vector<Row> rows = {
        {"embedded wins over the variable",
         {root_ / "App/Resources", named.string(), path, {}},
         embedded},
        {"variable when nothing is embedded", {root_ / "nowhere", named.string(), path, {}}, named},
        {"variable without execute permission is skipped",
         {std::nullopt, plain.string(), path, {}},
         onPath2},
        {"variable naming nothing is skipped",
         {std::nullopt, (root_ / "none").string(), path, {}},
         onPath2},
        {"search path skips empty pieces and plain files",
         {std::nullopt, std::nullopt, path, {}},
         onPath2},
        {"a folder named tarnwick is no engine",
         {std::nullopt, std::nullopt, (root_ / "d").string(), {}},
         std::nullopt},
        {"nothing anywhere",
         {std::nullopt, std::nullopt, (root_ / "p1").string(), {}},
         std::nullopt},
        {"no search path at all", {}, std::nullopt},
        {"empty search path", {std::nullopt, std::nullopt, ":::", {}}, std::nullopt},
        {"the application's own folder, after everything else",
         {std::nullopt, std::nullopt, (root_ / "p1").string(), root_ / "p2"},
         onPath2},
        {"the search path wins over the application's own folder",
         {std::nullopt, std::nullopt, path, root_ / "App/Resources/bin"},
         onPath2},
        {"an application folder without the engine", {{}, {}, {}, root_ / "p1"}, std::nullopt},
    };
    // With no predicate passed, locateBinary applies its default check to the real files made
    // above.
    for (const auto& row : rows) EXPECT_EQ(locateBinary(row.search), row.found) << row.name;
}

TEST(EngineLaunch, SearchPathTriesPiecesInOrderAndTakesTheVariableLiterally) {
    std::vector<fs::path> tried;
    // Refusing every path forces the search through all its candidates instead of stopping at the
    // first match.
    auto record = [&](const fs::path& p) {
        tried.push_back(p);
        return false;
    };
    EXPECT_EQ(locateBinary({std::nullopt, std::string("~/bin/tarnwick"), "/a::/b/:", {}}, record),
              std::nullopt);
    // The tilde stays as written, because no shell expands it, and the empty pieces add no
    // candidate. Paths compare element by element, so /b//tarnwick here also equals /b/tarnwick.
    EXPECT_EQ(tried, (std::vector<fs::path>{"~/bin/tarnwick", "/a/tarnwick", "/b//tarnwick"}));
}

TEST(EngineLaunch, SearchedPlacesNameEveryPlaceInTheOrderTheyAreTried) {
    std::vector<fs::path> tried;
    auto record = [&](const fs::path& p) {
        tried.push_back(p);
        return false;
    };
    // The resources folder contributes bin/tarnwick beneath it, whereas the application's folder
    // contributes tarnwick directly.
    const EngineSearch search{fs::path("/opt/res"), std::string("/x/engine"), "/a::/b", "/app"};
    EXPECT_EQ(locateBinary(search, record), std::nullopt);
    // The entry for the variable carries its name as a prefix, so this list cannot be compared
    // with the tried paths as a whole. The count and the last path are compared below instead.
    EXPECT_EQ(searchedPlaces(search),
              (std::vector<std::string>{"/opt/res/bin/tarnwick", "TARNWICK_ENGINE=/x/engine",
                                        "/a/tarnwick", "/b/tarnwick", "/app/tarnwick"}));
    ASSERT_EQ(tried.size(), 5u);
    EXPECT_EQ(tried.back(), fs::path("/app/tarnwick"));
    EXPECT_EQ(searchedPlaces({}), std::vector<std::string>{});
}

TEST(EngineLaunch, ChildEnvironment) {
    struct Row {
        const char* name;
        std::vector<std::string> parent;
        std::vector<std::string> keep;
        bool readTabs;
        std::vector<std::string> child;
    };
    // Vectors compare in order, so the child's list must hold the inherited entries first, then
    // the profiles variable, then the tabs flag. Inherited copies of both variables go even when
    // readTabs is false. An entry is dropped only if its full name is followed by an equals sign,
    // which is why TARNWICK_READ_TABS without one stays.
    const std::vector<Row> rows = {
        {"no profiles still sets the variable",
         {"HOME=/h"},
         {},
         false,
         {"HOME=/h", "TARNWICK_KEEP_PROFILES="}},
        {"two names joined by one comma", {}, {"A", "B"}, false, {"TARNWICK_KEEP_PROFILES=A,B"}},
        {"names are not escaped", {}, {"a b", "c,d"}, false, {"TARNWICK_KEEP_PROFILES=a b,c,d"}},
        {"inherited settings are replaced",
         {"TARNWICK_KEEP_PROFILES=old", "X=1", "TARNWICK_READ_TABS=1"},
         {"new"},
         false,
         {"X=1", "TARNWICK_KEEP_PROFILES=new"}},
        {"reading tabs sets the flag",
         {"TARNWICK_READ_TABS=0"},
         {},
         true,
         {"TARNWICK_KEEP_PROFILES=", "TARNWICK_READ_TABS=1"}},
        {"similar names are left alone",
         {"TARNWICK_READ_TABS_X=1", "TARNWICK_READ_TABS"},
         {},
         false,
         {"TARNWICK_READ_TABS_X=1", "TARNWICK_READ_TABS", "TARNWICK_KEEP_PROFILES="}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(engineEnvironment(row.parent, row.keep, row.readTabs), row.child) << row.name;
    EXPECT_EQ(engineArguments(), std::vector<std::string>{"--json"});
    EXPECT_EQ(engineArguments(true), (std::vector<std::string>{"--json", "--system-only"}));
}

constexpr const char* kMinimalSnapshot =
    R"({"swap_pct":0.0,"swap_used_mb":0,"swap_total_mb":0,"ram_used_mb":1,"ram_total_mb":2,)"
    R"("advice":{"level":"Ok","headline":"Fine","reasons":[],"actions":[]}})";

TEST(EngineLaunch, InterpretsWhatTheRunLeftBehind) {
    struct Row {
        const char* name;
        // Its three values are standard output, standard error and the exit code.
        EngineRunCapture run;
        std::optional<EngineError> error;  // none: a snapshot
    };
    // A document that decodes counts as a success whatever the exit code, as with exit 3. Only
    // when the output is empty does the error text matter, and blank or non-UTF-8 text is replaced
    // by a message built from the exit code.
    const std::vector<Row> rows = {
        {"valid document with exit 0", {kMinimalSnapshot, "", 0}, std::nullopt},
        {"valid document with exit 3", {kMinimalSnapshot, "warning\n", 3}, std::nullopt},
        {"not a document", {"RAM 1 GB\n", "", 0}, EngineError::decodeFailed("not valid JSON")},
        {"empty output, message",
         {"", "Error: cannot read memory\n", 1},
         EngineError::executionFailed("Error: cannot read memory\n")},
        {"empty output, empty message",
         {"", "", 1},
         EngineError::executionFailed("empty output (exit 1)")},
        {"empty output, blank message",
         {"", " \n", 3},
         EngineError::executionFailed("empty output (exit 3)")},
        {"empty output, stderr not UTF-8",
         {"", "\xff\xfe oops", 2},
         EngineError::executionFailed("empty output (exit 2)")},
    };
    for (const auto& row : rows) {
        const auto outcome = interpretEngineRun(row.run);
        if (!row.error) {
            EXPECT_TRUE(std::holds_alternative<EngineSnapshot>(outcome)) << row.name;
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<EngineError>(outcome)) << row.name;
        const auto& got = std::get<EngineError>(outcome);
        EXPECT_EQ(got.kind, row.error->kind) << row.name;
        // A decoding error may carry more detail from the parser, so a substring is enough here.
        // Execution errors must match exactly, including the newline that ends the engine's own
        // message.
        if (got.kind == EngineError::Case::decodeFailed) {
            EXPECT_NE(got.message.find(row.error->message), std::string::npos) << got.message;
        } else {
            EXPECT_EQ(got.message, row.error->message) << row.name;
        }
    }
    EXPECT_EQ(std::get<EngineError>(interpretEngineRun({"", "\xff", 2})).description(),
              "Engine failed to run: empty output (exit 2)");
}

}  // namespace
}  // namespace tarnwick
