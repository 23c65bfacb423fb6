#pragma once

#include <QDateTime>
#include <QObject>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/jobs/job_source.h"

class QTimer;

namespace tarnwick {

// Keeps the background-job list fresh while the page is on screen: a scan at once, then every
// eight seconds, never two at a time, each on a worker thread. Its fields change on the main
// thread only, and `changed` says when.
class BackgroundMonitor : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kInterval{8000};

    explicit BackgroundMonitor(std::shared_ptr<JobSource> source,
                               std::chrono::milliseconds interval = kInterval,
                               QObject* parent = nullptr);
    ~BackgroundMonitor() override;

    // The last scan, in scan order; empty at first.
    const std::vector<BackgroundJob>& jobs() const { return jobs_; }
    // Why the last scan may be incomplete (the service manager could not be reached).
    const std::optional<std::string>& note() const { return note_; }
    // When the last scan finished; nothing before the first.
    const std::optional<QDateTime>& updatedAt() const { return updatedAt_; }
    bool scanning() const { return scanning_; }
    bool timerRunning() const;
    JobSource& source() const { return *source_; }
    const std::shared_ptr<JobSource>& sharedSource() const { return source_; }

    // Scans now, then every interval (a previous timer is dropped first).
    void start();
    // Drops the timer: no scans while the page is not shown. A scan under way still lands.
    void stop();
    // One scan, unless one is running.
    void refresh();

Q_SIGNALS:
    void changed();

private:
    std::shared_ptr<JobSource> source_;
    std::chrono::milliseconds interval_;
    QTimer* timer_ = nullptr;
    std::vector<BackgroundJob> jobs_;
    std::optional<std::string> note_;
    std::optional<QDateTime> updatedAt_;
    bool scanning_ = false;
};

}  // namespace tarnwick
