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

    // Waits for the work in flight (tests, shutdown); false when `msecs` passed first.
    bool waitForDone(int msecs = -1) { return pool_.waitForDone(msecs); }

private:
    QThreadPool pool_;
};

}  // namespace tarnwick
