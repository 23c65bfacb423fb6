/*
 * Keeps a database file of samples and events without making the calling thread wait for the disk.
 * Calls on the main thread decide from state_, the clock and the number of pending tasks whether a
 * batch is held, submitted or dropped; a writer task then does the work and returns a report, from
 * which handleOpened and handleWrite set the next state and emit the signals. Reads and exports go
 * through a second connection on another thread. The two sides share only a generation counter,
 * which tells the reader that the file was replaced. start() has to be called before writes can
 * reach a file.
 */
#include "app/history/history_service.h"

#include <QFileInfo>
#include <atomic>

#include "core/common/atomic_file.h"
#include "core/history/history_csv.h"
#include "core/history/history_sample.h"

namespace tarnwick {

namespace {

QString qText(const std::string& text) { return QString::fromStdString(text); }
QString qPath(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

}  // namespace

// Lives on the writer's thread: only tasks of writeWork_ touch it, one at a time.
struct HistoryService::Writer {
    std::filesystem::path file;
    HistoryDatabase::Options options;
    std::unique_ptr<HistoryDatabase> db;
    // Bumped whenever the file is replaced, so that the reader opens the new one.
    std::shared_ptr<std::atomic<int>> generation = std::make_shared<std::atomic<int>>(0);

    // Takes over the result of both a first open and a replacement. A null database means no file
    // is kept, while an open one that is not writable leads to the read-only state.
    OpenReport adopt(HistoryDatabase::Opened opened) {
        OpenReport report;
        db = std::move(opened.database);
        report.open = db != nullptr;
        report.writable = db && db->writable();
        report.setAside = std::move(opened.setAside);
        report.problem = std::move(opened.problem);
        if (report.setAside) ++*generation;
        return report;
    }

    OpenReport open(WallTime now) {
        return adopt(HistoryDatabase::open(file, HistoryDatabase::Mode::write, now, options));
    }

    // The refreshes in order, each in its own transaction, the events with the last (alone when
    // there is no refresh); stops at the first failure.
    WriteReport write(const std::vector<HistorySample>& samples,
                      const std::vector<HistoryEvent>& events, WallTime now) {
        WriteReport report;
        report.sample = !samples.empty();
        // Reported as skipped rather than failed, so handleWrite leaves the state as it is.
        if (!db || !db->writable()) {
            report.skipped = true;
            return report;
        }
        if (samples.empty()) {
            report.status = db->writeEvents(events);
        } else {
            static const std::vector<HistoryEvent> none;
            for (std::size_t i = 0; i < samples.size(); ++i) {
                // With three refreshes and two events, the first two writes carry no events and
                // the third carries both. If the second write fails, neither the third refresh nor
                // the events are written.
                report.status = db->write(samples[i], i + 1 == samples.size() ? events : none);
                if (report.status != HistoryWriteStatus::ok) break;
            }
        }
        // The text has to be copied before replace(), which destroys the database it comes from
        // and passes it on as the reason.
        report.error = db->lastError();
        if (report.status == HistoryWriteStatus::corrupt) replace(report, now);
        return report;
    }

    WriteReport compact(WallTime now) {
        WriteReport report;
        if (!db || !db->writable()) {
            report.skipped = true;
            return report;
        }
        report.status = db->compact(historySeconds(now));
        report.error = db->lastError();
        if (report.status == HistoryWriteStatus::corrupt) replace(report, now);
        return report;
    }

    // A file found damaged while in use: closed, set aside, started anew.
    void replace(WriteReport& report, WallTime now) {
        // The damaged file's connection is closed before the file itself is dealt with.
        db.reset();
        report.reopened = adopt(HistoryDatabase::replaceDamaged(file, report.error, now, options));
    }
};

// Lives on the reader's thread.
struct HistoryService::Reader {
    std::filesystem::path file;
    HistoryDatabase::Options options;
    std::shared_ptr<std::atomic<int>> generation;
    int openedGeneration = -1;
    std::unique_ptr<HistoryDatabase> db;

    HistoryRange read(HistorySeconds from, HistorySeconds to,
                      std::optional<HistorySeconds> eventsFrom, WallTime now) {
        // The generation is noted before opening, so a replacement that lands in between leaves an
        // older number here and the next read opens again. A failed open is also tried anew at the
        // next read, and until one succeeds the answer is an empty range.
        if (!db || openedGeneration != generation->load()) {
            openedGeneration = generation->load();
            db = HistoryDatabase::open(file, HistoryDatabase::Mode::read, now, options).database;
        }
        return db ? db->read(from, to, eventsFrom) : HistoryRange{};
    }
};

HistoryService::HistoryService(std::filesystem::path file, std::shared_ptr<SystemLog> log,
                               std::shared_ptr<const Clock> clock, Options options, QObject* parent)
    : QObject(parent),
      file_(std::move(file)),
      log_(std::move(log)),
      clock_(std::move(clock)),
      options_(options),
      writer_(std::make_shared<Writer>()),
      reader_(std::make_shared<Reader>()) {
    writer_->file = file_;
    writer_->options = options_.database;
    reader_->file = file_;
    reader_->options = options_.database;
    // Both sides must hold the same counter, or the reader would keep using a file that was set
    // aside.
    reader_->generation = writer_->generation;
}

HistoryService::~HistoryService() {
    // Draining the writer first puts the held refreshes after everything submitted earlier, which
    // keeps them in order.
    writeWork_.waitForDone();
    // What was held is written before the end; no task runs now, so the writer is ours alone.
    if (!held_.empty()) writer_->write(held_, {}, clock_->now());
    readWork_.waitForDone();
}

void HistoryService::start() {
    const WallTime now = clock_->now();
    // The task owns a share of the writer and a time taken here, so it touches no member of the
    // service from the other thread.
    writeWork_.run(
        this, [writer = writer_, now] { return writer->open(now); },
        [this](const OpenReport& report) { handleOpened(report); });
}

void HistoryService::setState(State state) {
    if (state == state_) return;
    state_ = state;
    Q_EMIT stateChanged(state);
}

void HistoryService::handleOpened(const OpenReport& report) {
    if (report.setAside) {
        const QString keptAs = qPath(report.setAside->keptAs);
        Q_EMIT problem(
            QStringLiteral("[tarnwick] could not read the memory history %1: %2; kept it as %3 "
                           "and started a new one")
                .arg(qPath(report.setAside->file), qText(report.setAside->why), keptAs),
            tr("Pellmark could not read its memory history and started a new one. The old file "
               "was kept as %1.")
                .arg(QFileInfo(keptAs).fileName()));
        // Emitted before the new state is set, so a slot that writes directly from this signal is
        // still judged by the previous state.
        Q_EMIT fileReplaced();
    }
    if (!report.open) {
        setState(State::off);
        Q_EMIT problem(
            QStringLiteral("[tarnwick] the memory history is not kept: ") + qText(report.problem),
            tr("Pellmark cannot keep its memory history: %1. The History page shows nothing new "
               "until this is put right.")
                .arg(qText(report.problem)));
        return;
    }
    if (!report.writable) {
        setState(State::readOnly);
        // Another copy of the application writes the file: that copy is the one to listen to.
        Q_EMIT problem(
            QStringLiteral("[tarnwick] the memory history is read only: ") + qText(report.problem),
            QString());
        return;
    }
    setState(State::writing);
}

void HistoryService::record(HistorySample sample, std::vector<HistoryEvent> events, Write write) {
    const WallTime now = clock_->now();
    if (!takesWrites(now)) return;
    held_.push_back(std::move(sample));
    if (!heldSince_) heldSince_ = now;
    // With the default of 60 seconds and a first refresh held at 10:00:00, one at 10:00:55 is held
    // too and one at 10:01:00 sends all of them. The second test covers a clock that was set back,
    // which would otherwise stretch the wait.
    const bool oldEnough = now - *heldSince_ >= options_.holdAtMost || now < *heldSince_;
    if (write == Write::canWait && events.empty() && !oldEnough) return;
    heldSince_.reset();
    submit(std::exchange(held_, {}), std::move(events));
    // Queued behind the batch just submitted. This is the only call, so without refreshes there is
    // no compaction.
    compactIfDue();
}

void HistoryService::recordEvents(std::vector<HistoryEvent> events) {
    if (events.empty()) return;
    // Held refreshes are not sent along, so these events can reach the file before refreshes that
    // are older.
    submit({}, std::move(events));
}

// Writes are accepted while the file is still being opened, because they queue behind that task.
// Once a pause has run out they are accepted again, though the state stays paused until a write
// succeeds.
bool HistoryService::takesWrites(WallTime now) const {
    if (state_ == State::off || state_ == State::readOnly) return false;
    return !(state_ == State::paused && pausedUntil_ && now < *pausedUntil_);
}

void HistoryService::submit(std::vector<HistorySample> samples, std::vector<HistoryEvent> events) {
    const WallTime now = clock_->now();
    if (!takesWrites(now)) return;
    // Counts tasks, not refreshes: a batch of several is one, and a compaction is one as well. At
    // the default limit, a batch that finds 24 pending is dropped whole, with its events.
    if (pending_ >= options_.maxPending) {
        if (!saidDropping_) {
            saidDropping_ = true;
            log_->write("general",
                        "[tarnwick] the memory history falls behind the refreshes; dropping "
                        "refreshes until it catches up");
        }
        return;
    }
    ++pending_;
    writeWork_.run(
        this,
        [writer = writer_, samples = std::move(samples), events = std::move(events), now] {
            return writer->write(samples, events, now);
        },
        [this](const WriteReport& report) { handleWrite(report); });
}

void HistoryService::compactIfDue() {
    if (state_ != State::writing) return;
    const WallTime now = clock_->now();
    // The first call in the writing state always compacts, as there is no earlier time to compare
    // with. A clock set back also makes it due, instead of putting it off until the old time is
    // reached again.
    if (lastCompaction_ && now - *lastCompaction_ < options_.compactEvery &&
        now >= *lastCompaction_) {
        return;
    }
    // Noted when the task is submitted, not when it ends, so a failed compaction waits a full
    // interval before the next.
    lastCompaction_ = now;
    ++pending_;
    writeWork_.run(
        this, [writer = writer_, now] { return writer->compact(now); },
        [this](const WriteReport& report) { handleWrite(report); });
}

void HistoryService::handleWrite(const WriteReport& report) {
    // Pairs with the one increment made for each submitted batch or compaction; opening the file
    // is not counted.
    --pending_;
    if (report.reopened) {
        handleOpened(*report.reopened);
        return;
    }
    if (report.skipped) return;
    switch (report.status) {
        case HistoryWriteStatus::ok:
            saidFull_ = false;
            // The flag holds until no task is pending, so one stretch of falling behind is logged
            // once and a later one is logged again.
            saidDropping_ = saidDropping_ && pending_ > 0;
            if (state_ == State::paused) setState(State::writing);
            // Compactions and batches of events alone leave `sample` false and so stay silent.
            if (report.sample) Q_EMIT recorded();
            break;
        case HistoryWriteStatus::full:
            // With the default of 600 seconds, a disk found full at 12:00 keeps writes out until
            // 12:10. If that try fails too, the pause starts over, and saidFull_ keeps it from
            // being announced again until a write succeeds.
            pausedUntil_ = clock_->now() + options_.retryAfterFull;
            setState(State::paused);
            if (!saidFull_) {
                saidFull_ = true;
                Q_EMIT problem(
                    QStringLiteral("[tarnwick] the disk is full: the memory history is not "
                                   "written until there is room again (") +
                        qText(report.error) + QStringLiteral(")"),
                    QString());
            }
            break;
        case HistoryWriteStatus::readOnly:
            setState(State::readOnly);
            break;
        // Both writer functions attach a reopened report to a corrupt status, so that case has
        // already returned above.
        case HistoryWriteStatus::corrupt:
        case HistoryWriteStatus::failed:
            log_->write("general",
                        "[tarnwick] could not write the memory history: " + report.error);
            break;
    }
}

void HistoryService::read(HistorySeconds from, HistorySeconds to,
                          std::optional<HistorySeconds> eventsFrom, QObject* context,
                          std::function<void(std::shared_ptr<HistoryRange>)> done) {
    const WallTime now = clock_->now();
    readWork_.run(
        context,
        [reader = reader_, from, to, eventsFrom, now] {
            return std::make_shared<HistoryRange>(reader->read(from, to, eventsFrom, now));
        },
        [done = std::move(done)](const std::shared_ptr<HistoryRange>& range) { done(range); });
}

void HistoryService::exportCsv(HistorySeconds from, HistorySeconds to, std::filesystem::path file,
                               std::function<std::string(HistorySeconds)> localTime,
                               QObject* context,
                               std::function<void(std::optional<std::string>, std::size_t)> done) {
    struct Written {
        std::optional<std::string> error;
        std::size_t rows = 0;
    };
    const WallTime now = clock_->now();
    readWork_.run(
        context,
        [reader = reader_, from, to, now, file = std::move(file),
         localTime = std::move(localTime)] {
            Written out;
            const HistoryRange range = reader->read(from, to, std::nullopt, now);
            // Each comparison adds 1 or 0, and both ends count: from 100 to 200, rows at 100, 150
            // and 200 make 3.
            for (const auto& p : range.points) out.rows += p.at >= from && p.at <= to;
            // Runs on the reader's thread, and localTime is used there too, so the function passed
            // in must not depend on the main thread.
            out.error = writeFileAtomically(file, historyCsv(range, from, to, localTime));
            return out;
        },
        [done = std::move(done)](const Written& w) { done(w.error, w.rows); });
}

bool HistoryService::waitForIdle(int msecs) {
    // Each wait gets the full time, so the call can take up to twice `msecs`. If the writer is not
    // done in time, the reader is not waited for. Refreshes still held are no task yet and are not
    // waited for either.
    return writeWork_.waitForDone(msecs) && readWork_.waitForDone(msecs);
}

}  // namespace tarnwick
