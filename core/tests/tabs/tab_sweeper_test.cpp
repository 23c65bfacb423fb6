/*
 * Checks TabSweeper from stored settings through closing tabs to reopening them, with browsers,
 * link opening and settings replaced by in-memory classes and the archive kept as a real file in a
 * temporary folder. A refresh reads the tabs from the bridge and updates the observations. When
 * cleanup is on and a minute has passed since the last sweep, it also saves each due tab to the
 * archive, asks the bridge to close it, and withdraws the entry if the tab stayed open. Time and
 * memory level are passed to each refresh, so the tests control both.
 */
#include <gtest/gtest.h>

#include <functional>

#include "common/atomic_file.h"
#include "platform/fake/in_memory_settings_store.h"
#include "tabs/tab_sweeper.h"
#include "testing/temp_folder.h"

namespace tarnwick {
namespace {

using std::chrono::minutes;
using std::chrono::seconds;

const WallTime kSweepStart = fromSecondsSince2001(700000000);

// Serves the tabs a test sets up and closes what the test allows.
class FakeTabBridge : public TabBridge {
public:
    // Tests may change this between refreshes, and a confirmed close removes its tab, so the next
    // read shows what a browser would show.
    std::vector<BrowserTab> tabs;
    std::map<std::string, std::string> states{{"com.apple.Safari", "Safari: Ready"}};
    std::map<std::string, std::string> permissions;
    // Runs inside close, before the key is recorded and the tab removed. A test can use it to look
    // at the archive at the very moment the browser is asked.
    std::function<TabCloseOutcome(const TabObservation&)> onClose = [](const TabObservation&) {
        return TabCloseOutcome{true, std::nullopt};
    };
    // Runs in the middle of a read, which lets a test call back into the sweeper while a refresh
    // is under way.
    std::function<void()> onRead;
    int reads = 0;
    // Holds every key that close was asked for, confirmed or not. Its size counts attempts, not
    // closed tabs.
    std::vector<std::string> closedKeys;

    TabRead readBrowserTabs() override {
        ++reads;
        if (onRead) onRead();
        return TabRead{tabs, states, permissions};
    }
    TabCloseOutcome close(const TabObservation& observation) override {
        TabCloseOutcome outcome = onClose(observation);
        closedKeys.push_back(observation.key);
        // A skipped or refused tab stays in the list, so later refreshes see it again and may try
        // once more.
        if (outcome.closed) {
            std::erase_if(tabs, [&](const BrowserTab& t) { return t.key == observation.key; });
        }
        return outcome;
    }
};

// Opens nothing and keeps each address with its browser in the order of the calls.
class RecordingOpener : public LinkOpener {
public:
    std::vector<std::pair<std::string, std::optional<std::string>>> opened;
    void open(const std::string& url, const std::optional<std::string>& bundleIdentifier) override {
        opened.emplace_back(url, bundleIdentifier);
    }
};

// Builds a Chrome tab whose key joins bundle identifier, window and tab: tab("1", "1", ...) gets
// com.google.Chrome|1|1, the key many tests expect.
BrowserTab tab(std::string id, std::string window, std::string url, bool active = false) {
    BrowserTab t;
    t.windowKey = "com.google.Chrome|" + window;
    t.key = t.windowKey + "|" + id;
    // The identifier may be moved only now that the key has been built from it. The title likewise
    // reads the address from the member, not from the moved parameter.
    t.tabIdentifier = std::move(id);
    t.url = std::move(url);
    t.title = "Title of " + t.url;
    t.browser = "Google Chrome";
    t.bundleIdentifier = "com.google.Chrome";
    t.isActive = active;
    return t;
}

// Owns everything a sweeper works with. The sweeper sees later changes to the bridge, so it refers
// to these objects and the fixture has to outlive it.
struct SweeperFixture {
    testing::TempFolder folder;
    InMemorySettingsStore settings;
    FakeTabBridge bridge;
    RecordingOpener opener;
    // Initialised from folder, which must therefore be declared first. The two folders in between
    // do not exist at the start, so the first save has to create them.
    std::filesystem::path archive = folder.path() / "share" / "Tarnwick" / "closed-tabs.json";

    // Cleanup on, no idle wait, at any memory level.
    TabSweeper eager() {
        TabSweeper sweeper(settings, bridge, opener, archive);
        sweeper.setEnabled(true);
        // With a limit of 0 a tab is due on the very refresh that first sees it, unless it is
        // active or alone in its window.
        sweeper.setIdleMinutes(0);
        sweeper.setOnlyWhenMemoryIsTight(false);
        return sweeper;
    }
    // Reads the file again on each call, so it shows what a restart would find and not what the
    // sweeper holds in memory.
    std::vector<ClosedBrowserTab> onDisk() const { return ClosedTabArchive::load(archive); }
};

TEST(TabSweeper, StartsWithTheDefaultSettings) {
    SweeperFixture f;
    TabSweeper sweeper(f.settings, f.bridge, f.opener, f.archive);
    EXPECT_FALSE(sweeper.isEnabled());
    EXPECT_EQ(sweeper.idleMinutes(), 60);
    EXPECT_TRUE(sweeper.onlyWhenMemoryIsTight());
    EXPECT_EQ(sweeper.hosts(), TabIdleSettings::defaultNeverCloseHosts());
    EXPECT_TRUE(sweeper.recentlyClosed().empty());
    EXPECT_FALSE(sweeper.reopenError());
    EXPECT_FALSE(sweeper.lastSweepAt());
    // Defaults are not written back on construction. A user who has changed nothing keeps
    // following the built-in values.
    EXPECT_EQ(f.settings.writes(), 0);
}

TEST(TabSweeper, ReadsStoredSettingsAndIgnoresWrongKinds) {
    struct Row {
        const char* name;
        std::map<std::string, SettingValue> stored;
        bool enabled;
        long long minutes;
        bool tight;
        std::vector<std::string> hosts;
    };
    const auto defaults = TabIdleSettings::defaultNeverCloseHosts();
    // Each key falls back to its own default when the stored value is of the wrong kind. That
    // includes 15.0, since only an integer counts as minutes. An empty host list is a valid choice
    // and must not be replaced by the defaults.
    const std::vector<Row> rows = {
        {"stored values",
         {{"tabCleanupEnabled", true},
          {"tabCleanupIdleMinutes", std::int64_t{15}},
          {"tabCleanupOnlyWhenTight", false},
          {"tabCleanupNeverCloseHosts", std::vector<std::string>{"a.example", "b.example"}}},
         true,
         15,
         false,
         {"a.example", "b.example"}},
        {"wrong kinds",
         {{"tabCleanupEnabled", std::string("yes")},
          {"tabCleanupIdleMinutes", std::string("15")},
          {"tabCleanupOnlyWhenTight", std::int64_t{0}},
          {"tabCleanupNeverCloseHosts", std::string("x")}},
         false,
         60,
         true,
         defaults},
        {"a real number of minutes", {{"tabCleanupIdleMinutes", 15.0}}, false, 60, true, defaults},
        {"an empty list",
         {{"tabCleanupNeverCloseHosts", std::vector<std::string>{}}},
         false,
         60,
         true,
         {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SweeperFixture f;
        // Stored before the sweeper is built, as they would be at application start.
        for (const auto& [key, value] : row.stored) f.settings.setValue(key, value);
        TabSweeper sweeper(f.settings, f.bridge, f.opener, f.archive);
        EXPECT_EQ(sweeper.isEnabled(), row.enabled);
        EXPECT_EQ(sweeper.idleMinutes(), row.minutes);
        EXPECT_EQ(sweeper.onlyWhenMemoryIsTight(), row.tight);
        EXPECT_EQ(sweeper.hosts(), row.hosts);
    }
}

TEST(TabSweeper, StoresEachSettingAsItChanges) {
    SweeperFixture f;
    TabSweeper sweeper(f.settings, f.bridge, f.opener, f.archive);
    int changes = 0;
    sweeper.setOnChange([&] { ++changes; });
    sweeper.setEnabled(true);
    EXPECT_EQ(f.settings.value("tabCleanupEnabled"), SettingValue(true));
    sweeper.setIdleMinutes(240);
    EXPECT_EQ(f.settings.value("tabCleanupIdleMinutes"), SettingValue(std::int64_t{240}));
    sweeper.setOnlyWhenMemoryIsTight(false);
    EXPECT_EQ(f.settings.value("tabCleanupOnlyWhenTight"), SettingValue(false));
    // The sweeper keeps two forms of this text. The typed form comes back unchanged, so it does
    // not shift while the user edits it. The stored list has spaces, tabs and carriage returns
    // trimmed, letters lowered and blank lines dropped; the repeated host stays, giving three
    // entries.
    sweeper.setNeverCloseHostsText(
        "  Mail.Example.COM \n\n\t docs.example\t\r\nmail.example.com\n");
    EXPECT_EQ(sweeper.neverCloseHostsText(),
              "  Mail.Example.COM \n\n\t docs.example\t\r\nmail.example.com\n");
    EXPECT_EQ(f.settings.value("tabCleanupNeverCloseHosts"),
              SettingValue(std::vector<std::string>{"mail.example.com", "docs.example",
                                                    "mail.example.com"}));
    // One notification for each of the four setters called.
    EXPECT_EQ(changes, 4);
    // After a restart the typed text comes back normalised.
    TabSweeper restarted(f.settings, f.bridge, f.opener, f.archive);
    EXPECT_EQ(restarted.neverCloseHostsText(), "mail.example.com\ndocs.example\nmail.example.com");
    EXPECT_TRUE(restarted.isEnabled());
    EXPECT_EQ(restarted.idleMinutes(), 240);
}

TEST(TabSweeper, WritesTheAddressBeforeClosingAndKeepsOnlyClosedTabs) {
    struct Row {
        const char* name;
        TabCloseOutcome outcome;
        // How many entries remain once the refresh is over. During the close call there is one in
        // each row.
        size_t archived;
    };
    const std::vector<Row> rows = {
        {"closed", {true, std::nullopt}, 1},
        {"skipped", {false, std::nullopt}, 0},
        {"refused",
         {false,
          "Allow Pellmark to control Google Chrome in System Settings > Privacy & Security > "
          "Automation"},
         0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SweeperFixture f;
        TabSweeper sweeper = f.eager();
        f.bridge.tabs = {tab("1", "1", "https://idle.example/"),
                         tab("2", "1", "https://focus.example/", true)};
        // Stays false if close is never called, so the check below also proves that the bridge was
        // asked.
        bool addressWasOnDisk = false;
        f.bridge.onClose = [&](const TabObservation& o) {
            // Loads the file between the save and the close. If the application ended here, the
            // address of the tab could still be recovered.
            auto entries = f.onDisk();
            addressWasOnDisk = !entries.empty() && entries.front().url == o.url &&
                               entries.front().title == o.title;
            return row.outcome;
        };
        sweeper.refresh(StallLevel::ok, kSweepStart);
        EXPECT_EQ(f.bridge.closedKeys, std::vector<std::string>{"com.google.Chrome|1|1"});
        EXPECT_TRUE(addressWasOnDisk);
        const auto onDisk = f.onDisk();
        ASSERT_EQ(onDisk.size(), row.archived);
        EXPECT_EQ(sweeper.recentlyClosed(), onDisk);
        // A closed tab loses its observation at once, without waiting for the next read. One that
        // stayed open keeps it, and with it its idle time.
        EXPECT_EQ(sweeper.observations().count("com.google.Chrome|1|1"),
                  row.archived == 1 ? 0u : 1u);
        if (row.archived == 1) {
            EXPECT_EQ(onDisk[0].url, "https://idle.example/");
            EXPECT_EQ(onDisk[0].title, "Title of https://idle.example/");
            EXPECT_EQ(onDisk[0].browser, "Google Chrome");
            EXPECT_EQ(onDisk[0].bundleIdentifier, "com.google.Chrome");
            EXPECT_EQ(onDisk[0].closedAt, kSweepStart);
        }
        // The read reported no permission problem here, so this message can only have come from
        // the close attempt.
        if (row.outcome.permissionMessage) {
            EXPECT_EQ(sweeper.permissionMessages().at("com.google.Chrome"),
                      *row.outcome.permissionMessage);
        }
    }
}

TEST(TabSweeper, ReadsOnEveryRefreshAndSweepsOncePerMinute) {
    SweeperFixture f;
    // Three tabs in one window, so that b still has c beside it after a has closed and remains due
    // for the second sweep.
    TabSweeper sweeper = f.eager();
    f.bridge.tabs = {tab("1", "1", "https://a/"), tab("2", "1", "https://b/"),
                     tab("3", "1", "https://c/", true)};
    f.bridge.onClose = [](const TabObservation& o) {
        return TabCloseOutcome{o.url == "https://a/", std::nullopt};
    };
    sweeper.refresh(StallLevel::ok, kSweepStart);
    EXPECT_EQ(f.bridge.closedKeys.size(), 2u);  // a closed, b skipped
    // At 30 and 59 seconds the tabs are read but not swept. Reading every time keeps the activity
    // times current, while the limit spares the browser repeated close requests.
    sweeper.refresh(StallLevel::ok, kSweepStart + seconds(30));
    sweeper.refresh(StallLevel::ok, kSweepStart + seconds(59));
    EXPECT_EQ(f.bridge.reads, 3);
    EXPECT_EQ(f.bridge.closedKeys.size(), 2u);
    EXPECT_EQ(sweeper.lastSweepAt(), kSweepStart);
    // Exactly 60 seconds after the last sweep is enough for the next. Only b is left to try, which
    // makes the third attempt.
    sweeper.refresh(StallLevel::ok, kSweepStart + seconds(60));
    EXPECT_EQ(f.bridge.closedKeys.size(), 3u);  // b again
    EXPECT_EQ(sweeper.lastSweepAt(), kSweepStart + seconds(60));
    // Both attempts on b were withdrawn from the list again, so only a is left.
    EXPECT_EQ(sweeper.recentlyClosed().size(), 1u);
}

TEST(TabSweeper, CountsASweepThatClosesNothing) {
    SweeperFixture f;
    TabSweeper sweeper = f.eager();
    sweeper.setOnlyWhenMemoryIsTight(true);
    f.bridge.tabs = {tab("1", "1", "https://a/"), tab("2", "1", "https://b/", true)};
    sweeper.refresh(StallLevel::ok, kSweepStart);
    EXPECT_EQ(sweeper.lastSweepAt(), kSweepStart);
    // Memory is tight now and the tab is due, yet the sweep ten seconds earlier holds this one
    // back although it closed nothing. The change of level takes effect at the next sweep, at 60
    // seconds.
    sweeper.refresh(StallLevel::warn, kSweepStart + seconds(10));
    EXPECT_TRUE(f.bridge.closedKeys.empty());
    sweeper.refresh(StallLevel::warn, kSweepStart + seconds(60));
    EXPECT_EQ(f.bridge.closedKeys.size(), 1u);
}

TEST(TabSweeper, DropsTheOldestOfTwoHundred) {
    SweeperFixture f;
    std::vector<ClosedBrowserTab> full;
    for (int i = 0; i < 200; ++i) {
        // Newest first, as the archive keeps them: old0 closed one minute before the sweep and
        // old199 two hundred minutes before.
        full.push_back({Uuid::random(), "old" + std::to_string(i),
                        "https://old/" + std::to_string(i), "Safari", "com.apple.Safari",
                        kSweepStart - minutes(i + 1)});
    }
    // The result of save is false on success and carries the error otherwise.
    ASSERT_FALSE(ClosedTabArchive::save(f.archive, full));
    TabSweeper sweeper = f.eager();
    ASSERT_EQ(sweeper.recentlyClosed().size(), 200u);
    f.bridge.tabs = {tab("1", "1", "https://new/"), tab("2", "1", "https://b/", true)};
    sweeper.refresh(StallLevel::critical, kSweepStart);
    // The new entry goes in front and makes 201, so old199 falls off the end. What was first is
    // now second, and old198 is last.
    auto onDisk = f.onDisk();
    ASSERT_EQ(onDisk.size(), 200u);
    EXPECT_EQ(onDisk.front().url, "https://new/");
    EXPECT_EQ(onDisk[1].title, "old0");
    EXPECT_EQ(onDisk.back().title, "old198");
}

TEST(TabSweeper, LeavesTheTabOpenWhenTheArchiveCannotBeWritten) {
    SweeperFixture f;
    // A plain file takes the name of the folder that the archive needs, so creating the folder
    // fails and with it the save.
    f.folder.write("share", "a file where the folder should be");
    TabSweeper sweeper = f.eager();
    f.bridge.tabs = {tab("1", "1", "https://a/"), tab("2", "1", "https://b/", true)};
    sweeper.refresh(StallLevel::ok, kSweepStart);
    // When the save fails the browser is not even asked. A tab must not close unless its address
    // is on disk.
    EXPECT_TRUE(f.bridge.closedKeys.empty());
    EXPECT_TRUE(sweeper.recentlyClosed().empty());
    ASSERT_TRUE(sweeper.reopenError());
    // Failed saves are reported through reopenError too, not just failed reopening.
    EXPECT_TRUE(sweeper.reopenError()->starts_with("Could not save recently closed tabs: "))
        << *sweeper.reopenError();
    EXPECT_EQ(sweeper.observations().size(), 2u);
}

TEST(TabSweeper, RewritesAnArchiveThatStillListsAnOpenTab) {
    SweeperFixture f;
    TabSweeper sweeper = f.eager();
    f.bridge.tabs = {tab("1", "1", "https://a/"), tab("2", "1", "https://b/", true)};
    // The browser says "skipped", and by then the archive's folder can no longer be written.
    f.bridge.onClose = [&](const TabObservation&) {
        // By now the file lists the tab. Moving its folder away and putting a file in its place
        // makes the save that should withdraw the entry fail.
        std::filesystem::rename(f.archive.parent_path(), f.folder.path() / "moved");
        f.folder.write("share/Tarnwick", "blocked");
        return TabCloseOutcome{false, std::nullopt};
    };
    sweeper.refresh(StallLevel::ok, kSweepStart);
    // Memory and disk differ here: the list is already empty, while the moved file still holds the
    // tab that stayed open.
    EXPECT_TRUE(sweeper.recentlyClosed().empty());
    EXPECT_EQ(ClosedTabArchive::load(f.folder.path() / "moved" / "closed-tabs.json").size(), 1u);
    // Once the folder is writable again the next refresh puts the file right, closing nothing.
    std::filesystem::remove(f.folder.path() / "share" / "Tarnwick");
    f.bridge.onClose = [](const TabObservation&) { return TabCloseOutcome{false, std::nullopt}; };
    // Only five seconds have passed, so no sweep is due. The file is written because the refresh
    // itself retries a save that is still outstanding.
    sweeper.refresh(StallLevel::ok, kSweepStart + seconds(5));
    EXPECT_TRUE(std::filesystem::exists(f.archive));
    EXPECT_TRUE(f.onDisk().empty());
    EXPECT_FALSE(sweeper.reopenError());
}

TEST(TabSweeper, KeepsObservationsWhileSwitchedOff) {
    SweeperFixture f;
    TabSweeper sweeper(f.settings, f.bridge, f.opener, f.archive);
    sweeper.setEnabled(true);
    sweeper.setOnlyWhenMemoryIsTight(false);
    sweeper.setIdleMinutes(60);
    f.bridge.tabs = {tab("1", "1", "https://a/"), tab("2", "1", "https://b/", true)};
    // Both tabs are first seen here, so they have been idle for no time and nothing is due.
    sweeper.refresh(StallLevel::ok, kSweepStart);
    EXPECT_TRUE(f.bridge.closedKeys.empty());
    sweeper.setEnabled(false);  // the application stops refreshing the sweeper
    sweeper.setEnabled(true);
    // The first tab is due only because its time from the first refresh survived switching off and
    // on. Had the observations been cleared, it would count as first seen now.
    sweeper.refresh(StallLevel::ok, kSweepStart + minutes(61));
    EXPECT_EQ(f.bridge.closedKeys, std::vector<std::string>{"com.google.Chrome|1|1"});
}

TEST(TabSweeper, ReadsWithoutSweepingWhileOff) {
    SweeperFixture f;
    TabSweeper sweeper(f.settings, f.bridge, f.opener, f.archive);
    f.bridge.tabs = {tab("1", "1", "https://a/"), tab("2", "1", "https://b/", true)};
    f.bridge.permissions = {
        {"com.apple.Safari",
         "Allow Pellmark to control Safari in System Settings > Privacy & Security > Automation"}};
    // Critical memory does not override the switch. Reading goes on regardless, so browser states
    // and permission messages are there to show while cleanup is off.
    sweeper.refresh(StallLevel::critical, kSweepStart);
    EXPECT_EQ(f.bridge.reads, 1);
    EXPECT_FALSE(sweeper.lastSweepAt());
    EXPECT_EQ(sweeper.observations().size(), 2u);
    EXPECT_EQ(sweeper.browserStates(), f.bridge.states);
    EXPECT_EQ(sweeper.permissionMessages(), f.bridge.permissions);
    // The sweeper has added the title and tab identifier that recordActivity leaves empty. The
    // identifier is needed later to close a Chromium tab.
    const auto& observed = sweeper.observations().at("com.google.Chrome|1|1");
    EXPECT_EQ(observed.title, "Title of https://a/");
    EXPECT_EQ(observed.tabIdentifier, "1");
    EXPECT_EQ(observed.lastActiveAt, kSweepStart);
}

TEST(TabSweeper, IgnoresARefreshThatStartsDuringARefresh) {
    SweeperFixture f;
    TabSweeper sweeper = f.eager();
    // Refreshes again from inside the read. Without a guard in the sweeper this would recurse
    // without end. The inner call is dropped, not queued, as the single read shows.
    f.bridge.onRead = [&] { sweeper.refresh(StallLevel::ok, kSweepStart); };
    sweeper.refresh(StallLevel::ok, kSweepStart);
    EXPECT_EQ(f.bridge.reads, 1);
}

TEST(TabSweeper, ReopensSavedLinksAndExplainsTheOthers) {
    SweeperFixture f;
    const std::vector<ClosedBrowserTab> saved = {
        {Uuid::random(), "Newest", "https://new.example/", "Safari", "com.apple.Safari",
         kSweepStart},
        {Uuid::random(), "Broken", "no scheme here", "Google Chrome", "com.google.Chrome",
         kSweepStart - minutes(1)},
        {Uuid::random(), "Oldest", "https://old.example/", "Google Chrome", "com.google.Chrome",
         kSweepStart - minutes(2)},
    };
    ASSERT_FALSE(ClosedTabArchive::save(f.archive, saved));
    // Kept as raw bytes, so that the comparison at the end catches any rewrite, even one with the
    // same entries.
    const auto before = readWholeFile(f.archive);
    TabSweeper sweeper(f.settings, f.bridge, f.opener, f.archive);
    // An address without a scheme never reaches the opener. The message names the tab by its
    // title.
    sweeper.reopen(saved[1]);
    EXPECT_EQ(sweeper.reopenError(), "Could not reopen Broken: the saved address is not a link.");
    EXPECT_TRUE(f.opener.opened.empty());
    sweeper.reopen(saved[0]);
    // A successful reopen clears the message left by the failed one.
    EXPECT_FALSE(sweeper.reopenError());
    // Goes through the list from newest to oldest and passes over the broken entry without
    // stopping.
    sweeper.reopenAll();
    using Opened = std::vector<std::pair<std::string, std::optional<std::string>>>;
    // The newest link appears twice, once from the single reopen and once from reopenAll. Each
    // goes to the browser it was closed in.
    EXPECT_EQ(f.opener.opened, (Opened{{"https://new.example/", "com.apple.Safari"},
                                       {"https://new.example/", "com.apple.Safari"},
                                       {"https://old.example/", "com.google.Chrome"}}));
    EXPECT_FALSE(sweeper.reopenError());  // the last entry opened fine
    // Reopening does not use an entry up, so the same link can be opened again later.
    EXPECT_EQ(sweeper.recentlyClosed().size(), 3u);
    EXPECT_EQ(readWholeFile(f.archive), before);
}

TEST(TabSweeper, StartsEmptyFromAnUnreadableArchive) {
    SweeperFixture f;
    f.folder.write("share/Tarnwick/closed-tabs.json", "{not json");
    TabSweeper sweeper(f.settings, f.bridge, f.opener, f.archive);
    EXPECT_TRUE(sweeper.recentlyClosed().empty());
    // A damaged file counts as an empty list and is not reported, so it cannot keep the sweeper
    // from starting.
    EXPECT_FALSE(sweeper.reopenError());
}

TEST(TabSweeper, LabelsTheIdleChoices) {
    std::vector<std::string> labels;
    // The choices are in minutes; the label turns whole hours into hours, so 60 reads as "1 hour"
    // in the singular and 240 as "4 hours".
    for (long long minutes : TabSweeper::kIdleChoices)
        labels.push_back(TabSweeper::idleChoiceLabel(minutes));
    EXPECT_EQ(labels, (std::vector<std::string>{"15 minutes", "30 minutes", "1 hour", "2 hours",
                                                "4 hours"}));
    // Not one of the choices offered, but a value that is stored may be any number. Below an hour
    // it stays in minutes.
    EXPECT_EQ(TabSweeper::idleChoiceLabel(59), "59 minutes");
}

}  // namespace
}  // namespace tarnwick
