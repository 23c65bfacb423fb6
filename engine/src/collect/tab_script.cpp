/*
 * Builds the AppleScript text line by line and puts the application name into its tell statement.
 * The script walks the tabs window by window and collects titles and URLs, and a title or URL that
 * cannot be read stays empty while its tab still counts. With 250 tabs, the 201st ends both loops
 * before it is appended, so the answer holds count 201 and 200 entries.
 */
#include "collect/tab_script.h"

#include <utility>

namespace tarnwick {

std::string tab_script(std::string_view app_name) {
    std::string app;
    for (char c : app_name) {
        // A double quote would end the string literal in the tell line.
        if (c != '"') app += c;
    }
    // Indentation and line breaks are part of the text that osascript receives.
    const std::pair<int, std::string> lines[] = {
        {8, "try"},
        {12, "tell application \"" + app + "\""},
        {16, "set out to \"\""},
        {16, "set n to 0"},
        {16, "repeat with w in windows"},
        {20, "try"},
        {24, "repeat with t in tabs of w"},
        {28, "set n to n + 1"},
        {28, "if n > 200 then exit repeat"},
        {28, "set tTitle to \"\""},
        {28, "set tUrl to \"\""},
        {28, "try"},
        {32, "set tTitle to title of t as text"},
        {28, "end try"},
        {28, "try"},
        {32, "set tUrl to URL of t as text"},
        {28, "end try"},
        {28, "set out to out & tTitle & (ASCII character 30) & tUrl & (ASCII character 31)"},
        {24, "end repeat"},
        {20, "end try"},
        {20, "if n > 200 then exit repeat"},
        {16, "end repeat"},
        {16, "return (n as text) & (ASCII character 29) & out"},
        {12, "end tell"},
        {8, "on error"},
        {12, "return \"\""},
        {8, "end try"},
    };
    std::string script = "\n";
    for (const auto& [spaces, text] : lines) {
        script.append(static_cast<std::size_t>(spaces), ' ');
        script += text;
        script += '\n';
    }
    script.append(8, ' ');
    return script;
}

}  // namespace tarnwick
