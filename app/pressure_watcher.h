#pragma once

#include <QObject>

#include <atomic>
#include <memory>
#include <thread>

#include "pellmark/pressure_watch.h"

namespace tarnwick {

// Watches the kernel's memory pressure so that a refresh can start at once instead of at the
// next tick. Where the kernel accepts a trigger, a thread of its own sleeps in poll() and says
// on the main thread when pressure rose: nothing wakes while memory is calm. Where it refuses
// one (a normal user before Linux 6.5), there is no thread: the owner calls check() at the times
// it already wakes and once between them, so that polling costs one wakeup a refresh.
class PressureWatcher : public QObject {
    Q_OBJECT
public:
    explicit PressureWatcher(procfs::PressureWatch::Options options, QObject* parent = nullptr);
    ~PressureWatcher() override;

    // How pressure is watched (for the log): the kernel's trigger, polling, or not at all.
    QString description() const;
    // True when pressure is only seen through check().
    bool needsChecks() const;
    // Reads the stall total once: true when the stall since the last check reached the rule.
    // False with a trigger, which needs no checks.
    bool check();

Q_SIGNALS:
    // Memory pressure rose, as the trigger said. Main thread.
    void pressureRose();

private:
    std::unique_ptr<procfs::PressureWatch> watch_;
    // Fixed at the start: a trigger the kernel drops later is polled for on the thread.
    const bool polling_;
    std::atomic<bool> stopped_{false};
    std::thread thread_;
};

}  // namespace tarnwick
