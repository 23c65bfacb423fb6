#pragma once

#include <QWidget>
#include <memory>

#include "core/jobs/job_source.h"

class QPlainTextEdit;

namespace tarnwick {

// A read-only window with a job's recent journal lines, read on a worker thread.
class JobLogWindow : public QWidget {
    Q_OBJECT
public:
    JobLogWindow(std::shared_ptr<JobSource> source, const BackgroundJob& job,
                 QWidget* parent = nullptr);

    QString text() const;

private:
    QPlainTextEdit* text_ = nullptr;
};

}  // namespace tarnwick
