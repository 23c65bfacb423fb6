#pragma once

#include <QFuture>
#include <QObject>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <utility>

namespace tarnwick {

// Runs blocking work (signals and their waits, child processes, reads of the process table) on
// threads of its own, never on Qt's global pool, which the raster painter shares: two slow
// endings must not stop the windows from painting. The result is handed to `done` on the thread
// of `context`, and dropped when `context` is gone by then.
class BlockingWork {
public:
    explicit BlockingWork(int maxThreads) { pool_.setMaxThreadCount(maxThreads); }
    ~BlockingWork() { pool_.waitForDone(); }

    BlockingWork(const BlockingWork&) = delete;
    BlockingWork& operator=(const BlockingWork&) = delete;

    template <class Work, class Done>
    void run(QObject* context, Work work, Done done) {
        QtConcurrent::run(&pool_, std::move(work)).then(context, std::move(done));
    }

    // Threads for work a window starts and may not live to see the end of (a scan of the
    // background jobs, a journal, a change of a unit, a read of the process table): shared by
    // the whole application and never waited for, so closing a window never waits on a slow
    // tool. Every child a job starts has a time limit, so none holds a thread for ever.
    static BlockingWork& shared() {
        static auto* work = new BlockingWork(kSharedThreads);  // never destroyed: never waited for
        return *work;
    }

    // Waits for the work in flight (tests, shutdown); false when `msecs` passed first.
    bool waitForDone(int msecs = -1) { return pool_.waitForDone(msecs); }

private:
    static constexpr int kSharedThreads = 4;
    QThreadPool pool_;
};

}  // namespace tarnwick
