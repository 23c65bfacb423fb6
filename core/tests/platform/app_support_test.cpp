/*
 * Checks which folder applicationSupportFolder picks for given environments, passed in as a lookup
 * function so that the process's own environment is never changed.
 */
#include <gtest/gtest.h>

#include <map>

#include "platform/app_support.h"

namespace tarnwick {
namespace {

TEST(ApplicationSupport, FollowsTheXdgDataHome) {
    struct Row {
        const char* name;
        std::map<std::string, std::string> env;
        std::string expected;
    };
    const std::vector<Row> rows = {
        {"XDG_DATA_HOME wins", {{"XDG_DATA_HOME", "/data"}, {"HOME", "/home/a"}}, "/data"},
        {"relative XDG_DATA_HOME is ignored",
         {{"XDG_DATA_HOME", "data"}, {"HOME", "/home/a"}},
         "/home/a/.local/share"},
        {"empty XDG_DATA_HOME is ignored",
         {{"XDG_DATA_HOME", ""}, {"HOME", "/home/a"}},
         "/home/a/.local/share"},
        {"HOME", {{"HOME", "/home/b"}}, "/home/b/.local/share"},
    };
    for (const auto& row : rows) {
        // An unset variable gives nullopt and an empty one gives "", so the row with an empty
        // XDG_DATA_HOME really tests a variable that is set.
        auto lookup = [&](const std::string& name) -> std::optional<std::string> {
            auto it = row.env.find(name);
            if (it == row.env.end()) return std::nullopt;
            return it->second;
        };
        EXPECT_EQ(applicationSupportFolder(lookup), std::filesystem::path(row.expected))
            << row.name;
    }
    // Without HOME the password database still knows a home folder.
    auto none =
        applicationSupportFolder([](const std::string&) { return std::optional<std::string>{}; });
    // The home folder depends on the account that runs the test, so only the last part of the path
    // is fixed.
    ASSERT_TRUE(none);
    EXPECT_EQ(none->filename(), "share");
}

}  // namespace
}  // namespace tarnwick
