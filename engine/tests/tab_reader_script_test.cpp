#include <gtest/gtest.h>

#include <string>

#include "collect/tab_script.h"

namespace tarnwick {
namespace {

// The text osascript receives, written out whole.
const char* const kChromeScript = R"(
        try
            tell application "Google Chrome"
                set out to ""
                set n to 0
                repeat with w in windows
                    try
                        repeat with t in tabs of w
                            set n to n + 1
                            if n > 200 then exit repeat
                            set tTitle to ""
                            set tUrl to ""
                            try
                                set tTitle to title of t as text
                            end try
                            try
                                set tUrl to URL of t as text
                            end try
                            set out to out & tTitle & (ASCII character 30) & tUrl & (ASCII character 31)
                        end repeat
                    end try
                    if n > 200 then exit repeat
                end repeat
                return (n as text) & (ASCII character 29) & out
            end tell
        on error
            return ""
        end try
        )";

TEST(TabScript, ByteForByte) { EXPECT_EQ(tab_script("Google Chrome"), kChromeScript); }

TEST(TabScript, DoubleQuotesAreRemovedFromTheName) {
    std::string expected = kChromeScript;
    expected.replace(expected.find("Google Chrome"), 13, "Evil tell me");
    EXPECT_EQ(tab_script("Evil\" tell\" me"), expected);
}

}  // namespace
}  // namespace tarnwick
