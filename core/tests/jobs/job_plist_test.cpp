/*
 * Checks how launchd property lists become job definitions and how those are put into words. The
 * parsing tests hand bytes to JobPlist::read, which either refuses the file as a whole or returns
 * a definition to be checked field by field. Two rules run through the cases: without a usable
 * label and program there is no job, while an optional key of the wrong type merely counts as
 * absent. The later tests skip parsing and fill the structures by hand to check calendar text,
 * durations, trigger order and the launchd names of each scope.
 */
#include <gtest/gtest.h>

#include <functional>

#include "jobs/job_plist.h"
#include "plist_bytes.h"

namespace tarnwick {
namespace {

// Wraps the entries of the top-level dictionary into a complete XML property list. The body is
// pasted in as it is, so the caller has to keep tags balanced and write any entities itself.
std::string xmlPlist(const std::string& dictBody) {
    // The raw string opens directly with the XML declaration, because XML allows nothing before
    // it, not even a line break.
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
)" + dictBody +
           R"(
</dict>
</plist>
)";
}

// Together these two entries are enough for a valid job. Rows leave one out to provoke a refusal,
// or add further keys to test a single field.
const std::string kLabel = "<key>Label</key><string>com.example.job</string>";
const std::string kProgram = "<key>Program</key><string>/usr/local/bin/job</string>";

TEST(JobDefinition, RejectsFilesThatDescribeNoJob) {
    struct Row {
        const char* name;
        std::string bytes;
    };
    // The first argument can stand in for a missing Program, so ProgramArguments alone fails only
    // when it gives no usable list: when it is empty or when one item is not text.
    const std::vector<Row> rows = {
        {"empty file", ""},
        {"not a property list", "hello, world"},
        {"array at the top",
         R"(<?xml version="1.0"?><plist version="1.0"><array><string>x</string></array></plist>)"},
        {"no label", xmlPlist(kProgram)},
        {"empty label", xmlPlist("<key>Label</key><string></string>" + kProgram)},
        {"label not text", xmlPlist("<key>Label</key><integer>5</integer>" + kProgram)},
        {"nothing to run", xmlPlist(kLabel)},
        {"empty arguments", xmlPlist(kLabel + "<key>ProgramArguments</key><array/>")},
        {"arguments not all text", xmlPlist(kLabel + "<key>ProgramArguments</key><array><string>/"
                                                     "bin/x</string><integer>1</integer></array>")},
        {"program not text", xmlPlist(kLabel + "<key>Program</key><true/>")},
    };
    for (const auto& row : rows) {
        // The bytes are passed in directly, so no file has to exist at this path; it is just
        // recorded as the definition path.
        EXPECT_FALSE(JobPlist::read(row.bytes, "/x.plist", JobScope::user)) << row.name;
    }
}

TEST(JobDefinition, SurvivesEveryTruncationOfABinaryFile) {
    const std::string whole = testing::binaryJob("com.example.cut", {"/opt/cut", "--x"}, true);
    // The uncut file has to be readable, or the loop below could pass without a single successful
    // read to compare against.
    ASSERT_TRUE(JobPlist::read(whole, "/x.plist", JobScope::user));
    // Tries each length from 0 to one byte short. A cut file may be refused, but if a definition
    // does come back, its label must be the complete one and not a shortened or garbled text.
    for (size_t length = 0; length < whole.size(); ++length) {
        auto plist =
            JobPlist::read(std::string_view(whole).substr(0, length), "/x.plist", JobScope::user);
        if (plist) {
            EXPECT_EQ(plist->label, "com.example.cut");
        }
    }
    std::string flipped = whole;
    // Starts after the eight-byte header, so the data is still recognised as a binary property
    // list and the damage reaches the actual parsing. Inverting a byte spoils lengths, offsets and
    // references in turn. The result is ignored, since the point is that reading returns at all.
    for (size_t i = 8; i < flipped.size(); ++i) {
        flipped[i] = static_cast<char>(~flipped[i]);
        (void)JobPlist::read(flipped, "/x.plist", JobScope::user);
        // Puts the byte back, so each round reads a file with exactly one damaged byte.
        flipped[i] = whole[i];
    }
}

TEST(JobDefinition, ReadsEachFieldAndTreatsWrongTypesAsAbsent) {
    struct Row {
        const char* name;
        std::string body;
        std::function<void(const JobDefinition&)> check;
    };
    // KeepAlive comes in two forms here, a boolean or a dictionary of conditions. A dictionary
    // counts as kept alive once it holds a key, even one whose value is false, while an empty
    // dictionary or a text does not.
    const std::vector<Row> rows = {
        {"only ProgramArguments gives the program",
         kLabel + "<key>ProgramArguments</key><array><string>/usr/bin/python3</string><string>-m</"
                  "string></array>",
         [](const JobDefinition& p) {
             // Without a Program key the first argument names the program, and it also stays in
             // the arguments, so the list still begins with argv[0].
             EXPECT_EQ(p.program, "/usr/bin/python3");
             EXPECT_EQ(p.arguments, (std::vector<std::string>{"/usr/bin/python3", "-m"}));
         }},
        {"Program wins over the first argument",
         kProgram + kLabel + "<key>ProgramArguments</key><array><string>job</string></array>",
         [](const JobDefinition& p) {
             // Program names the file to run, while the first argument is just the name the
             // process is started under, so the two may differ.
             EXPECT_EQ(p.program, "/usr/local/bin/job");
             EXPECT_EQ(p.arguments, std::vector<std::string>{"job"});
         }},
        {"mixed arguments beside Program count as none",
         kLabel + kProgram +
             "<key>ProgramArguments</key><array><string>a</string><real>1</real></array>",
         [](const JobDefinition& p) { EXPECT_TRUE(p.arguments.empty()); }},
        {"defaults", kLabel + kProgram,
         [](const JobDefinition& p) {
             EXPECT_EQ(p.label, "com.example.job");
             EXPECT_EQ(p.definitionPath, "/x.plist");
             EXPECT_FALSE(p.runAtLoad);
             EXPECT_FALSE(p.keepAlive);
             // The interval is an optional, and no interval is an empty one, not 0.
             EXPECT_FALSE(p.startIntervalSeconds);
             EXPECT_TRUE(p.calendar.empty());
             EXPECT_FALSE(p.logPath());
             // This text stands in when nothing else starts the job, so the trigger list is not
             // left empty.
             EXPECT_EQ(p.triggers(), std::vector<std::string>{"On demand"});
         }},
        {"KeepAlive true", kLabel + kProgram + "<key>KeepAlive</key><true/>",
         [](const JobDefinition& p) { EXPECT_TRUE(p.keepAlive); }},
        {"KeepAlive false", kLabel + kProgram + "<key>KeepAlive</key><false/>",
         [](const JobDefinition& p) { EXPECT_FALSE(p.keepAlive); }},
        {"KeepAlive dictionary with keys",
         kLabel + kProgram + "<key>KeepAlive</key><dict><key>SuccessfulExit</key><false/></dict>",
         [](const JobDefinition& p) { EXPECT_TRUE(p.keepAlive); }},
        {"KeepAlive empty dictionary", kLabel + kProgram + "<key>KeepAlive</key><dict/>",
         [](const JobDefinition& p) { EXPECT_FALSE(p.keepAlive); }},
        {"KeepAlive text", kLabel + kProgram + "<key>KeepAlive</key><string>true</string>",
         [](const JobDefinition& p) { EXPECT_FALSE(p.keepAlive); }},
        {"RunAtLoad text", kLabel + kProgram + "<key>RunAtLoad</key><string>yes</string>",
         [](const JobDefinition& p) { EXPECT_FALSE(p.runAtLoad); }},
        {"StartInterval integer",
         kLabel + kProgram + "<key>StartInterval</key><integer>3600</integer>",
         [](const JobDefinition& p) { EXPECT_EQ(p.startIntervalSeconds, 3600); }},
        {"StartInterval whole real", kLabel + kProgram + "<key>StartInterval</key><real>90</real>",
         [](const JobDefinition& p) { EXPECT_EQ(p.startIntervalSeconds, 90); }},
        {"StartInterval text", kLabel + kProgram + "<key>StartInterval</key><string>60</string>",
         [](const JobDefinition& p) { EXPECT_FALSE(p.startIntervalSeconds); }},
        {"negative numbers stay negative",
         kLabel + kProgram +
             "<key>StartCalendarInterval</key><dict><key>Weekday</key><integer>-1</integer>"
             "<key>Minute</key><integer>30</integer></dict>",
         [](const JobDefinition& p) {
             // A weekday of -1 is outside 0 to 7 and is dropped, which leaves the minute alone. If
             // the sign were lost, it would turn into 1 and be shown as Monday.
             EXPECT_EQ(p.calendar, std::vector<std::string>{"every hour at :30"});
         }},
        {"calendar as one dictionary",
         kLabel + kProgram +
             "<key>StartCalendarInterval</key><dict><key>Weekday</key><integer>1</integer>"
             "<key>Hour</key><integer>9</integer><key>Minute</key><integer>5</integer></dict>",
         [](const JobDefinition& p) {
             EXPECT_EQ(p.calendar, std::vector<std::string>{"Mon 09:05"});
         }},
        {"calendar as a list, non-dictionaries skipped",
         kLabel + kProgram +
             "<key>StartCalendarInterval</key><array><dict><key>Minute</key><integer>30</integer></"
             "dict>"
             "<string>noise</string><dict/></array>",
         [](const JobDefinition& p) {
             // A stray text is skipped without spoiling the list, unlike in arguments or watch
             // paths, where one wrong item discards them all. The empty dictionary stays as an
             // entry with no fields, hence the general phrase.
             EXPECT_EQ(p.calendar,
                       (std::vector<std::string>{"every hour at :30", "On a schedule"}));
         }},
        {"calendar values of the wrong type",
         kLabel + kProgram +
             "<key>StartCalendarInterval</key><dict><key>Hour</key><string>9</string>"
             "<key>Minute</key><real>7.5</real></dict>",
         [](const JobDefinition& p) {
             // Neither a text nor a fraction counts as a number here, so both fields are absent. A
             // whole real is accepted, as the StartInterval row with 90 shows.
             EXPECT_EQ(p.calendar, std::vector<std::string>{"On a schedule"});
         }},
        {"watch paths",
         kLabel + kProgram + "<key>WatchPaths</key><array><string>/tmp/a</string></array>",
         [](const JobDefinition& p) {
             EXPECT_EQ(p.watchPaths, std::vector<std::string>{"/tmp/a"});
         }},
        {"watch paths with a number",
         kLabel + kProgram +
             "<key>WatchPaths</key><array><string>/a</string><integer>1</integer></array>",
         [](const JobDefinition& p) { EXPECT_TRUE(p.watchPaths.empty()); }},
        {"on demand kinds in their order",
         kLabel + kProgram +
             "<key>QueueDirectories</key><array/><key>StartOnMount</key><true/>"
             "<key>Sockets</key><dict/>",
         [](const JobDefinition& p) {
             // The order is that of the reader, not of the file, which names the queue first. An
             // empty value is enough for queue directories and sockets, but StartOnMount has to be
             // true.
             EXPECT_EQ(p.onDemand, (std::vector<std::string>{"On connection", "On disk mount",
                                                             "On queue files"}));
         }},
        {"StartOnMount false", kLabel + kProgram + "<key>StartOnMount</key><false/>",
         [](const JobDefinition& p) { EXPECT_TRUE(p.onDemand.empty()); }},
        {"log path prefers standard output",
         kLabel + kProgram +
             "<key>StandardErrorPath</key><string>/tmp/err</string>"
             "<key>StandardOutPath</key><string>/tmp/out</string>",
         [](const JobDefinition& p) { EXPECT_EQ(p.logPath(), "/tmp/out"); }},
        {"log path falls back to standard error",
         kLabel + kProgram + "<key>StandardErrorPath</key><string>/tmp/err</string>",
         [](const JobDefinition& p) { EXPECT_EQ(p.logPath(), "/tmp/err"); }},
        {"non-ASCII text survives", "<key>Label</key><string>com.example.café</string>" + kProgram,
         [](const JobDefinition& p) { EXPECT_EQ(p.label, "com.example.café"); }},
    };
    for (const auto& row : rows) {
        // The checks sit in lambdas far from this loop, so the trace is what ties a failure to its
        // row.
        SCOPED_TRACE(row.name);
        auto plist = JobPlist::read(xmlPlist(row.body), "/x.plist", JobScope::user);
        // Has to stop the test on failure, because the next line dereferences the result.
        ASSERT_TRUE(plist);
        row.check(*plist);
    }
}

TEST(JobDefinition, FormatsCalendarEntries) {
    struct Row {
        CalendarEntry entry;
        const char* expected;
    };
    const std::optional<std::int64_t> _;
    // Weekdays 0 and 7 both mean Sunday, and 8 is dropped, leaving 23:00. An hour without a minute
    // is taken as the full hour, and a minute without an hour repeats every hour. A month without
    // a day says too little to be shown. Present parts are joined in the order weekday, date,
    // time, as in Sat 1/1 12:59.
    const std::vector<Row> rows = {
        // weekday, month, day, hour, minute
        {{1, _, _, 9, 5}, "Mon 09:05"},
        {{_, _, _, _, 30}, "every hour at :30"},
        {{_, 12, 25, _, _}, "12/25"},
        {{_, _, _, _, _}, "On a schedule"},
        {{0, _, _, _, _}, "Sun"},
        {{7, _, _, _, _}, "Sun"},
        {{8, _, _, 23, _}, "23:00"},
        {{_, _, 5, 0, 0}, "day 5 00:00"},
        {{_, 3, _, _, _}, "On a schedule"},
        {{6, 1, 1, 12, 59}, "Sat 1/1 12:59"},
        {{_, _, _, _, 5}, "every hour at :05"},
    };
    for (const auto& row : rows) EXPECT_EQ(JobPlist::formatCalendar(row.entry), row.expected);
}

TEST(JobDefinition, WritesDurations) {
    // The largest unit that divides the seconds evenly is used, so nothing is rounded away. 5400
    // is not a whole number of hours and becomes 90 min; 86400 + 3600 = 90000 is not a whole
    // number of days and becomes 25 h. Zero divides evenly by the largest unit, hence 0 d.
    const std::vector<std::pair<std::int64_t, const char*>> rows = {
        {90, "90 s"}, {120, "2 min"}, {7200, "2 h"},    {2 * 86400, "2 d"},     {0, "0 d"},
        {59, "59 s"}, {3600, "1 h"},  {5400, "90 min"}, {86400 + 3600, "25 h"},
    };
    for (const auto& [seconds, expected] : rows)
        EXPECT_EQ(JobDefinition::duration(seconds), expected) << seconds;
}

TEST(JobDefinition, ListsTriggersInOrder) {
    JobDefinition agent;
    agent.label = "a";
    agent.keepAlive = true;
    agent.runAtLoad = true;
    agent.startIntervalSeconds = 300;
    agent.calendar = {"Mon 09:05", "12/25"};
    agent.watchPaths = {"/tmp"};
    agent.onDemand = {"On connection"};
    // Calendar and on-demand texts pass through as they are, while the watched path becomes a
    // general phrase. The interval uses the duration wording: 300 / 60 = 5 min.
    EXPECT_EQ(agent.triggers(),
              (std::vector<std::string>{"Kept alive", "At login", "Every 5 min", "Mon 09:05",
                                        "12/25", "On file change", "On connection"}));
    JobDefinition daemon;
    // Daemons of the system scope are loaded at boot, before anyone logs in, so the same runAtLoad
    // flag is worded differently here than for the two agent scopes.
    daemon.scope = JobScope::system;
    daemon.runAtLoad = true;
    EXPECT_EQ(daemon.triggers(), std::vector<std::string>{"At boot"});
    daemon.scope = JobScope::allUsers;
    EXPECT_EQ(daemon.triggers(), std::vector<std::string>{"At login"});
}

TEST(JobScope, NamesFoldersAndDomains) {
    EXPECT_EQ(title(JobScope::user), "Your agents");
    EXPECT_EQ(title(JobScope::allUsers), "All-user agents");
    EXPECT_EQ(title(JobScope::system), "System daemons");
    EXPECT_EQ(launchdDirectory(JobScope::user, "/Users/u"), "/Users/u/Library/LaunchAgents");
    EXPECT_EQ(launchdDirectory(JobScope::allUsers, "/Users/u"), "/Library/LaunchAgents");
    EXPECT_EQ(launchdDirectory(JobScope::system, "/Users/u"), "/Library/LaunchDaemons");
    EXPECT_EQ(launchdDomain(JobScope::user, 501), "gui/501");
    // All-user agents are installed for everyone but run inside a user's session, so they share
    // the gui domain of the user's own agents. The system domain carries no user id.
    EXPECT_EQ(launchdDomain(JobScope::allUsers, 501), "gui/501");
    EXPECT_EQ(launchdDomain(JobScope::system, 501), "system");
    EXPECT_FALSE(isSystem(JobScope::user));
    // This does not follow the launchd domain: the all-user scope counts as system although its
    // domain is gui/501.
    EXPECT_TRUE(isSystem(JobScope::allUsers));
    EXPECT_TRUE(isSystem(JobScope::system));
    // Stored text must read back as the same scope, or a saved value would change its meaning.
    // Looping over kJobScopes also covers any scope added there.
    for (JobScope scope : kJobScopes) EXPECT_EQ(parseJobScope(storedText(scope)), scope);
    // Text that matches no scope gives an empty result instead of falling back to some default.
    EXPECT_FALSE(parseJobScope("UserAgent"));

    JobDefinition p;
    p.label = "com.example.agent";
    // The target is the domain, a slash and the label. The scope is still at its default here,
    // which lies in the gui domain.
    EXPECT_EQ(JobPlist::serviceTarget(p, 501), "gui/501/com.example.agent");
    p.scope = JobScope::system;
    EXPECT_EQ(JobPlist::serviceTarget(p, 501), "system/com.example.agent");
}

}  // namespace
}  // namespace tarnwick
