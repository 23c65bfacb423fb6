/*
 * Runs the watch's blocking wait on a worker thread when there is a trigger, and otherwise leaves
 * reading to the caller through check(). The constructor makes that choice once, so the two never
 * compete for the watch.
 */
#include "app/pressure_watcher.h"

#include <QMetaObject>
#include <QPointer>

namespace tarnwick {

PressureWatcher::PressureWatcher(procfs::PressureWatch::Options options, QObject* parent)
    : QObject(parent),
      watch_(std::make_unique<procfs::PressureWatch>(std::move(options))),
      polling_(watch_->mode() == procfs::PressureWatch::Mode::polling) {
    // Without a thread, thread_ stays unjoinable, which the destructor tests for.
    if (watch_->mode() != procfs::PressureWatch::Mode::trigger) return;
    thread_ = std::thread([this, watch = watch_.get()] {
        while (!stopped_) {
            if (watch->wait(std::chrono::hours(24))) {
                // Queued, so the signal is emitted in this object's thread, not the worker; a wait
                // that returns false just loops.
                QMetaObject::invokeMethod(this, &PressureWatcher::pressureRose,
                                          Qt::QueuedConnection);
            }
        }
    });
}

PressureWatcher::~PressureWatcher() {
    // Set before stop(), or the woken thread could find the flag still false and wait again.
    stopped_ = true;
    watch_->stop();
    // Must finish before watch_ is destroyed, since the thread holds a raw pointer to it.
    if (thread_.joinable()) thread_.join();
}

bool PressureWatcher::needsChecks() const { return polling_; }

// Only without a trigger, so never while the thread uses the watch.
bool PressureWatcher::check() { return polling_ && watch_->checkNow(); }

QString PressureWatcher::description() const {
    using Mode = procfs::PressureWatch::Mode;
    switch (watch_->mode()) {
        case Mode::trigger:
            // Whole milliseconds: 1999 microseconds shows as 1.
            return QStringLiteral("the kernel's trigger (a stall of %1 ms within %2 ms)")
                .arg(watch_->rule().stallMicroseconds / 1000)
                .arg(watch_->rule().windowMicroseconds / 1000);
        case Mode::polling:
            return QStringLiteral(
                       "reading the stall total at every refresh and halfway between (%1)")
                .arg(QString::fromStdString(watch_->whyNoTrigger()));
        case Mode::unavailable:
            break;
    }
    return QStringLiteral("not watched (%1)").arg(QString::fromStdString(watch_->whyNoTrigger()));
}

}  // namespace tarnwick
