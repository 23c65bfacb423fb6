/*
 * Checks the lookup of a system program in a colon-separated folder list, where the folder and the
 * program must both pass tests of ownership and write permission. Each row arranges two folders,
 * good before other, runs the lookup and names the folder whose program should be found. A second
 * test covers names that are refused whatever the folders hold.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "common/search_path.h"
#include "testing/temp_folder.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

// The programs the application starts on its own account come from the system's folders, owned by
// the expected owner and writable by nobody else: never from the user's PATH, where Debian's own
// ~/.profile puts ~/.local/bin first.
TEST(SystemTool, OnlyAGuardedProgramInAGuardedFolderIsFound) {
    // Files made by the test belong to this user, so me + 1 plays a foreign owner without a chown,
    // which would need root.
    const unsigned me = ::getuid();
    struct Row {
        const char* name;
        std::function<void(const fs::path& good, const fs::path& other)> arrange;
        // The owner the lookup is told to require, not the one the files are given.
        unsigned owner;
        const char* expected;  // "good", "other" or "" (none)
    };
    // The mode is set by chmod after writing, because the umask applies to newly created files and
    // could strip the write bits that the 0757 and 0775 rows depend on.
    auto tool = [](const fs::path& folder, mode_t mode = 0755) {
        fs::create_directories(folder);
        const fs::path file = folder / "systemctl";
        FILE* f = std::fopen(file.c_str(), "w");
        std::fputs("#!/bin/sh\n", f);
        std::fclose(f);
        ::chmod(file.c_str(), mode);
    };
    // Passed over means the search goes on: a rejected program in good still lets the one in other
    // be found, and the result is empty only when no folder qualifies.
    const std::vector<Row> rows = {
        {"a guarded program", [&](auto& good, auto&) { tool(good); }, me, "good"},
        {"the first guarded folder wins",
         [&](auto& good, auto& other) {
             tool(good);
             tool(other);
         },
         me, "good"},
        {"a program others may write is passed over",
         [&](auto& good, auto& other) {
             tool(good, 0757);
             tool(other);
         },
         me, "other"},
        {"a program its group may write is passed over",
         [&](auto& good, auto&) { tool(good, 0775); }, me, ""},
        {"a folder others may write is passed over",
         [&](auto& good, auto& other) {
             tool(good);
             ::chmod(good.c_str(), 0777);
             tool(other);
         },
         me, "other"},
        {"a program of another owner is passed over", [&](auto& good, auto&) { tool(good); },
         me + 1, ""},
        {"a program that cannot run is passed over", [&](auto& good, auto&) { tool(good, 0644); },
         me, ""},
        {"a folder of that name is passed over",
         [&](auto& good, auto&) { fs::create_directories(good / "systemctl"); }, me, ""},
        {"a link is followed and the program it reaches is checked",
         [&](auto& good, auto& other) {
             // The target is writable by others, so it fails both through the link in good and
             // directly in other. A check of the link alone would miss this.
             tool(other, 0757);
             fs::create_directories(good);
             fs::create_symlink(other / "systemctl", good / "systemctl");
         },
         me, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        testing::TempFolder root;
        const fs::path good = root.path() / "good";
        const fs::path other = root.path() / "other";
        row.arrange(good, other);
        // The list starts with a relative folder and an empty entry, which a shell would read as
        // the current folder. Neither may match or end the search.
        const std::string folders = "relative/bin::" + good.string() + ":" + other.string();
        const auto found = findSystemTool("systemctl", folders, row.owner);
        const std::string expected = row.expected;
        if (expected.empty()) {
            // The streamed text is evaluated only when the expectation fails, and then found holds
            // a value to read.
            EXPECT_FALSE(found) << *found;
        } else {
            ASSERT_TRUE(found);
            EXPECT_EQ(*found, ((expected == "good" ? good : other) / "systemctl").string());
        }
    }
}

TEST(SystemTool, NamesWithAFolderPartAreNeverLookedUp) {
    // A slash would let the name leave the listed folder, and an empty name would stand for the
    // folder itself.
    EXPECT_FALSE(findSystemTool("../sh", "/usr/bin"));
    EXPECT_FALSE(findSystemTool("", "/usr/bin"));
    EXPECT_EQ(findSystemTool("sh"), std::optional<std::string>("/usr/bin/sh"))
        << "the system's own sh, found in the system's folders";
}

}  // namespace
}  // namespace tarnwick
