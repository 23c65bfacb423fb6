#include "app/background/job_log_window.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QThreadPool>
#include <QVBoxLayout>

#include "app/qt_text.h"

namespace tarnwick {

JobLogWindow::JobLogWindow(std::shared_ptr<JobSource> source, const BackgroundJob& job,
                           QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("jobLog"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(qs("Journal of " + job.definition.label));
    resize(760, 480);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    text_ = new QPlainTextEdit(this);
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setAccessibleName(qs("Journal of " + job.definition.label));
    QFont mono = text_->font();
    mono.setFamily(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    text_->setFont(mono);
    text_->setPlainText(tr("Reading the journal\u2026"));
    layout->addWidget(text_);

    QPointer<JobLogWindow> guard(this);
    QThreadPool::globalInstance()->start([guard, source = std::move(source), job] {
        auto lines = source->journal(job);
        QString text = lines ? qs(*lines) : tr("The journal cannot be read.");
        if (lines && lines->empty()) text = tr("The journal has no lines for this job.");
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, text] {
                if (!guard) return;
                guard->text_->setPlainText(text);
                guard->text_->moveCursor(QTextCursor::End);
            },
            Qt::QueuedConnection);
    });
}

QString JobLogWindow::text() const { return text_->toPlainText(); }

}  // namespace tarnwick
