/*
 * Builds AppleScript source text for listing a browser's tabs and for closing one of them; nothing
 * is run here. Reading wraps one of two window bodies, picked by safariStyle, in a loop over the
 * windows and appends the cleanField handler that both bodies call. Closing first checks or
 * escapes its inputs, then fills a shared template with one clause that finds the tab and one that
 * rules out the active tab. The field order and separators must stay in step with parseTabAnswer,
 * which splits the answer.
 */
#include "tabs/browser_scripts.h"

namespace tarnwick {
namespace {

// Applied to every field inside the browser, so no page text can break the record framing.
constexpr std::string_view kCleanField =
    "on cleanField(valueText)\n"
    "    set s to valueText as text\n"
    "    repeat with c in {ASCII character 9, ASCII character 10, ASCII character 13, ASCII "
    "character 30, "
    "ASCII character 31}\n"
    "        set AppleScript's text item delimiters to c\n"
    "        set pieces to text items of s\n"
    "        set AppleScript's text item delimiters to \" \"\n"
    "        set s to pieces as text\n"
    "    end repeat\n"
    "    set AppleScript's text item delimiters to \"\"\n"
    "    return s\n"
    "end cleanField";

// The loop over the tabs is left open here and closed by readScript, so text added after this body
// still runs once per tab. Handler calls need "my" because inside a tell block they would
// otherwise be sent to the browser.
constexpr std::string_view kChromiumWindowBody =
    "        set w to window wIndex\n"
    "        set activeID to id of active tab of w as text\n"
    "        repeat with t in tabs of w\n"
    "            set tabID to id of t as text\n"
    "            set activeFlag to \"0\"\n"
    "            if tabID is activeID then set activeFlag to \"1\"\n"
    "            set u to URL of t as text\n"
    "            set titleText to my cleanField(title of t)\n"
    "            set outputText to outputText & (wIndex as text) & (ASCII character 31) & tabID & "
    "(ASCII character 31) & my cleanField(u) & (ASCII character 31) & titleText & (ASCII character "
    "31) & "
    "activeFlag & (ASCII character 31) & \"\" & (ASCII character 30)\n";

// With no tab id to compare, a tab counts as active when its address equals the current tab's. Two
// tabs on that address are therefore both flagged "1".
constexpr std::string_view kSafariWindowBody =
    "        set w to window wIndex\n"
    "        set activeURL to URL of current tab of w\n"
    "        repeat with t in tabs of w\n"
    "            set u to URL of t as text\n"
    "            set titleText to my cleanField(name of t)\n"
    "            set activeFlag to \"0\"\n"
    "            if u is activeURL then set activeFlag to \"1\"\n"
    "            set outputText to outputText & (wIndex as text) & (ASCII character 31) & \"\" & "
    "(ASCII character 31) & my cleanField(u) & (ASCII character 31) & titleText & (ASCII character "
    "31) & "
    "activeFlag & (ASCII character 31) & \"\" & (ASCII character 30)\n";

// Empty text is refused explicitly, because find_first_not_of would find nothing wrong with it.
// Signs and spaces fail too, so "12" passes but "-1" does not.
bool isDecimal(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

std::string tellHeader(const BrowserRow& browser) {
    return "tell application id \"" + browser.bundleIdentifier + "\"\n";
}

// The conditions are tested inside the browser at the moment of closing, so a tab that was
// activated or left alone in its window since the last read is skipped.
std::string closeScript(const BrowserRow& browser, std::string_view windowIndex,
                        const std::string& matchClause, const std::string& notActiveClause) {
    return tellHeader(browser) + "    set w to window " + std::string(windowIndex) + "\n" +
           "    set matches to every tab of w whose " + matchClause + "\n" +
           "    if (count of tabs of w) > 1 and (count of matches) = 1 and " + notActiveClause +
           " then\n" +
           "        close item 1 of matches\n"
           "        return \"closed\"\n"
           "    end if\n"
           "    return \"skipped\"\n"
           "end tell";
}

}  // namespace

std::string readScript(const BrowserRow& browser) {
    // The first "end repeat" closes the tab loop opened in the body, the second the window loop.
    // The handler follows "end tell" because AppleScript allows handlers only at the top level of
    // a script.
    return tellHeader(browser) +
           "    set outputText to \"\"\n"
           "    repeat with wIndex from 1 to count of windows\n" +
           std::string(browser.safariStyle ? kSafariWindowBody : kChromiumWindowBody) +
           "        end repeat\n"
           "    end repeat\n"
           "    return outputText\n"
           "end tell\n" +
           std::string(kCleanField);
}

std::optional<std::string> chromiumCloseScript(const BrowserRow& browser,
                                               std::string_view windowIndex,
                                               std::string_view tabIdentifier) {
    // Both go into the script unquoted, so anything but digits could change what it does.
    if (!isDecimal(windowIndex) || !isDecimal(tabIdentifier)) return std::nullopt;
    const std::string id(tabIdentifier);
    // Tab "17" gives "id is 17" to find it and "id of active tab of w is not 17" to spare it while
    // it is in front.
    return closeScript(browser, windowIndex, "id is " + id, "id of active tab of w is not " + id);
}

std::optional<std::string> safariCloseScript(const BrowserRow& browser,
                                             std::string_view windowIndex, std::string_view url) {
    if (!isDecimal(windowIndex)) return std::nullopt;
    // An address can hold any character, so unlike the ids it is escaped and quoted instead of
    // being checked for digits.
    const std::string quoted = "\"" + escapeAppleScriptString(url) + "\"";
    return closeScript(browser, windowIndex, "URL is " + quoted,
                       "URL of current tab of w is not " + quoted);
}

std::string escapeAppleScriptString(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // One pass over the input means an added backslash is never escaped again: a"b\c becomes
        // a\"b\\c.
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out;
}

}  // namespace tarnwick
