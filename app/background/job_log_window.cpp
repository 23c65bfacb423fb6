/*
 * Opens a top-level window that shows a placeholder at once and replaces it with the journal text
 * when the read finishes. The constructor does everything: it builds the read-only view, then
 * hands BlockingWork one function that fetches the lines and one that displays them.
 */
#include "app/background/job_log_window.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "app/actions/blocking_work.h"
#include "app/platform/accessible_roles.h"
#include "app/platform/window_keys.h"
#include "app/qt_text.h"

namespace tarnwick {

JobLogWindow::JobLogWindow(std::shared_ptr<JobSource> source, const BackgroundJob& job,
                           QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("jobLog"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(qs("Journal of " + job.definition.label));
    setAccessibleName(windowTitle());
    setAccessibleRole(this, QAccessible::Window);
    WindowKeys::closesWithKeys(this);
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

    // The fetching function holds the source and its own copy of the job, and touches no widget;
    // only the second function writes to the view.
    BlockingWork::shared().run(
        this, [source = std::move(source), job] { return source->journal(job); },
        [this](const std::optional<std::string>& lines) {
            QString text = lines ? qs(*lines) : tr("The journal cannot be read.");
            // No value means the read failed; an empty string means it succeeded and found
            // nothing, so the two get different messages.
            if (lines && lines->empty()) text = tr("The journal has no lines for this job.");
            text_->setPlainText(text);
            // Moving the cursor to the end scrolls to the newest lines.
            text_->moveCursor(QTextCursor::End);
        });
}

QString JobLogWindow::text() const { return text_->toPlainText(); }

}  // namespace tarnwick
