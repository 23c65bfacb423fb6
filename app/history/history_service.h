#pragma once

#include <QObject>
#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/actions/blocking_work.h"
#include "app/clock.h"
#include "core/history/history_database.h"
#include "core/platform/system_log.h"

namespace tarnwick {

// The memory history on disk, reached only from two threads of its own: one writes (a refresh
// per transaction, the hourly compaction, setting a damaged file aside), one reads for the
// history page. The main thread hands work over and gets answers back; it never waits for the
// database. A file that cannot be kept, a damaged file and a full disk stop the history, never
// the application: each is said once, through `problem`.
class HistoryService : public QObject {
    Q_OBJECT
public:
    struct Options {
        HistoryDatabase::Options database;
        // How often old refreshes are folded into minutes and old minutes forgotten.
        std::chrono::seconds compactEvery{3600};
        // After a full disk, the next try to write.
        std::chrono::seconds retryAfterFull{600};
        // Refreshes waiting for the writer beyond this many are dropped (a stuck disk).
        int maxPending = 24;
        // Refreshes that may wait are held this long at most before they are written together.
        std::chrono::seconds holdAtMost{60};
    };

    enum class State {
        opening,
        writing,
        readOnly,  // another copy writes the file, or a newer version made it
        paused,    // the disk is full
        off,       // no file can be kept
    };

    HistoryService(std::filesystem::path file, std::shared_ptr<SystemLog> log,
                   std::shared_ptr<const Clock> clock, Options options, QObject* parent = nullptr);
    HistoryService(std::filesystem::path file, std::shared_ptr<SystemLog> log,
                   std::shared_ptr<const Clock> clock, QObject* parent = nullptr)
        : HistoryService(std::move(file), std::move(log), std::move(clock), Options{}, parent) {}
    // Waits for the work in flight.
    ~HistoryService() override;

    // Opens (or creates) the file on the writer's thread.
    void start();

    // Whether a refresh is written at once, or may wait to be written together with the next
    // ones (the system's figures of a calm, unwatched moment: one write a minute instead of
    // twelve wakes the writer's thread far less often).
    enum class Write { now, canWait };
    // One refresh and the events that came with it. A refresh that can wait, without events, is
    // held until a refresh that cannot wait comes, or the oldest held one is `holdAtMost` old, or
    // the service ends; then all are written in order in one go.
    void record(HistorySample sample, std::vector<HistoryEvent> events, Write write = Write::now);
    // Events between refreshes.
    void recordEvents(std::vector<HistoryEvent> events);

    // Refreshes still held are not in what reads find; a window that reads the history brings
    // full runs, whose refreshes are written at once together with what was held.
    // The stored rows with from <= time <= to and the events from `eventsFrom` (from when none) to
    // `to`, handed to `done` on the thread of `context` (dropped when it is gone). Handed over,
    // not copied: a month of a busy machine is megabytes.
    void read(HistorySeconds from, HistorySeconds to, std::optional<HistorySeconds> eventsFrom,
              QObject* context, std::function<void(std::shared_ptr<HistoryRange>)> done);
    // The stretch as comma-separated values, written whole and atomically to `file`; `done` gets
    // an error text (none when written) and the number of rows.
    void exportCsv(HistorySeconds from, HistorySeconds to, std::filesystem::path file,
                   std::function<std::string(HistorySeconds)> localTime, QObject* context,
                   std::function<void(std::optional<std::string>, std::size_t)> done);

    State state() const { return state_; }
    const std::filesystem::path& file() const { return file_; }
    // Waits for both threads to finish what they were given (tests, benchmarks).
    bool waitForIdle(int msecs = -1);

Q_SIGNALS:
    // Something about the history the user should know: `logLine` for the system log, `notice`
    // for a notification (empty: the log only).
    void problem(const QString& logLine, const QString& notice);
    // A refresh reached the file.
    void recorded();
    // A damaged file was set aside and a new one started: what was written before is gone.
    void fileReplaced();
    void stateChanged(tarnwick::HistoryService::State state);

private:
    struct Writer;
    struct Reader;
    // What opening the file came to, as the main thread needs to know it.
    struct OpenReport {
        bool open = false;
        bool writable = false;
        std::optional<HistorySetAside> setAside;
        std::string problem;
    };
    struct WriteReport {
        HistoryWriteStatus status = HistoryWriteStatus::ok;
        std::string error;
        bool sample = false;                 // a refresh, not only events
        bool skipped = false;                // not tried: no writable file
        std::optional<OpenReport> reopened;  // the file was damaged and has been replaced
    };

    void setState(State state);
    void handleOpened(const OpenReport& report);
    void handleWrite(const WriteReport& report);
    void submit(std::vector<HistorySample> samples, std::vector<HistoryEvent> events);
    bool takesWrites(WallTime now) const;
    void compactIfDue();

    std::filesystem::path file_;
    std::shared_ptr<SystemLog> log_;
    std::shared_ptr<const Clock> clock_;
    Options options_;
    std::shared_ptr<Writer> writer_;
    std::shared_ptr<Reader> reader_;
    State state_ = State::opening;
    int pending_ = 0;
    bool saidDropping_ = false;
    bool saidFull_ = false;
    std::optional<WallTime> lastCompaction_;
    std::optional<WallTime> pausedUntil_;
    std::vector<HistorySample> held_;  // refreshes that wait to be written together
    std::optional<WallTime> heldSince_;
    // The last two members: destroyed first, so that work in flight finishes while everything
    // it reports back to still exists.
    BlockingWork readWork_{1};
    BlockingWork writeWork_{1};
};

}  // namespace tarnwick
