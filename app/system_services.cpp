#include "app/system_services.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <cstdio>
#include <cstdlib>

#include "app/platform/desktop_link_opener.h"
#include "core/common/search_path.h"
#include "core/history/history_database.h"
#include "core/jobs/job_source.h"
#include "core/ledger/ledger_persistence.h"
#include "core/tabs/closed_tab_archive.h"

namespace tarnwick {

namespace {

// The system log, echoed to standard error when TARNWICK_LOG_STDERR=1 (running from a terminal).
class EchoingLog final : public SystemLog {
public:
    explicit EchoingLog(std::unique_ptr<SystemLog> inner) : inner_(std::move(inner)) {}
    void write(std::string_view category, std::string_view line) override {
        inner_->write(category, line);
        // A string_view need not end in a null character, so the precision bounds what fprintf
        // reads.
        std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    }

private:
    std::unique_ptr<SystemLog> inner_;
};

std::shared_ptr<SystemLog> systemLog() {
    const char* echo = std::getenv("TARNWICK_LOG_STDERR");
    // Only the first character counts: "1" and "10" both turn the echo on, while "0", "true" and
    // an empty value leave the plain log.
    if (echo != nullptr && echo[0] == '1') return std::make_shared<EchoingLog>(makeSystemLog());
    return makeSystemLog();
}

}  // namespace

AppServices systemServices(QSettings& settings) {
    AppServices s;
    s.settings = &settings;
    s.log = systemLog();
    s.clock = std::make_shared<SystemClock>();
    s.notifier = makePlatformNotifier();
    s.loginItem = makePlatformLoginItem(QCoreApplication::applicationFilePath());
    s.instances = makePlatformInstanceChannel();
    s.engine.resourcesFolders =
        EngineClient::resourcesFoldersBeside(QCoreApplication::applicationDirPath().toStdString());
    s.engine.applicationFolder = QCoreApplication::applicationDirPath().toStdString();
    if (const auto traceFile = ActionTrace::defaultFile()) {
        s.trace = std::make_shared<ActionTrace>(
            *traceFile, s.log, [] { return WallClock::now(); },
            [relay = s.traceFailed](const std::string& problem) {
                if (*relay) (*relay)(problem);
            });
    }
    s.tools = ProcessTools::system();
    s.selfPid = static_cast<Pid>(::getpid());
    s.jobSource = makeJobSource(
        JobSourceSetup{s.tools.commands, std::make_shared<SystemJobProcesses>(s.tools, s.selfPid),
                       QDir::homePath().toStdString(), static_cast<std::uint32_t>(::getuid())});
    // The kernel's log where this user may read it (Debian lets only administrators by default),
    // and the journal through journalctl, briefly: a few hundred lines at most.
    s.oom.kernel = std::make_shared<procfs::KernelLogCursor>("/dev/kmsg");
    s.oom.journal = std::make_shared<JournalOomReader>(
        makeCommandRunner(CommandLimits{std::chrono::seconds(10), 1u << 20}),
        findSystemTool("journalctl"));
    s.ledgerFile = LedgerPersistence::defaultFileURL().value_or(std::filesystem::path());
    if (!s.ledgerFile.empty()) s.historyFile = historyFileBeside(s.ledgerFile);
    s.appleScript = makeAppleScriptRunner();
    s.tabBridge = std::make_shared<AppleScriptTabBridge>(*s.appleScript);
    s.linkOpener = std::make_shared<DesktopLinkOpener>();
    s.closedTabsArchive = ClosedTabArchive::defaultFile().value_or(std::filesystem::path());
    s.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    s.quit = [] { QCoreApplication::quit(); };
    s.pressureWatch = procfs::PressureWatch::Options{};
    // As for the watchdog: a pressure file whose stall total is polled instead of the kernel's
    // trigger (what a normal user gets before Linux 6.5; benchmarks measure that case with it).
    if (const char* file = std::getenv("TARNWICK_PRESSURE_FILE"); file != nullptr && *file) {
        s.pressureWatch->path = file;
        s.pressureWatch->useTrigger = false;
    }
    return s;
}

}  // namespace tarnwick
