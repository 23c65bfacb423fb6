#include "app/background/background_monitor.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include "app/actions/blocking_work.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tarnwick {
namespace {

// A scan builds its texts and maps on a worker thread, in that thread's own heap arena; freed,
// they stay with the process unless handed back. Handing back the free pages of every arena after
// each scan, and when the page is left, keeps the page's memory from piling up between scans and
// from staying once nobody looks.
void handBackFreedMemory() {
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

}  // namespace

BackgroundMonitor::BackgroundMonitor(std::shared_ptr<JobSource> source,
                                     std::chrono::milliseconds interval, QObject* parent)
    : QObject(parent), source_(std::move(source)), interval_(interval) {}

BackgroundMonitor::~BackgroundMonitor() = default;

bool BackgroundMonitor::timerRunning() const { return timer_ != nullptr && timer_->isActive(); }

void BackgroundMonitor::start() {
    stop();
    timer_ = new QTimer(this);
    timer_->setInterval(interval_);
    // The timer belongs to the monitor, so a tick can never outlive it.
    connect(timer_, &QTimer::timeout, this, &BackgroundMonitor::refresh);
    timer_->start();
    refresh();
}

void BackgroundMonitor::stop() {
    if (timer_ == nullptr) return;
    timer_->stop();
    timer_->deleteLater();
    timer_ = nullptr;
    handBackFreedMemory();
}

void BackgroundMonitor::refresh() {
    // Scans never overlap: a tick during a long scan is dropped.
    if (scanning_) return;
    scanning_ = true;
    BlockingWork::shared().run(
        this, [source = source_] { return source->scan(); },
        [this](const JobScan& scan) {
            jobs_ = scan.jobs;
            note_ = scan.note;
            updatedAt_ = QDateTime::currentDateTime();
            scanning_ = false;
            Q_EMIT changed();
            handBackFreedMemory();
        });
}

}  // namespace tarnwick
