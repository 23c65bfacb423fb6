#pragma once

#include <QObject>

#include <atomic>
#include <memory>
#include <thread>

#include "pellmark/pressure_watch.h"

namespace tarnwick {

// Waits on the kernel's memory pressure on a thread of its own and says on the main thread when
// it rose, so that a refresh can start at once instead of at the next tick. Costs nothing while
// memory is calm where the kernel accepts a trigger (the thread sleeps in poll()); elsewhere the
// stall total is read every two seconds.
class PressureWatcher : public QObject {
    Q_OBJECT
public:
    explicit PressureWatcher(procfs::PressureWatch::Options options, QObject* parent = nullptr);
    ~PressureWatcher() override;

    // How pressure is watched (for the log): the kernel's trigger, polling, or not at all.
    QString description() const;

Q_SIGNALS:
    // Memory pressure rose. Main thread.
    void pressureRose();

private:
    std::unique_ptr<procfs::PressureWatch> watch_;
    std::atomic<bool> stopped_{false};
    std::thread thread_;
};

}  // namespace tarnwick
