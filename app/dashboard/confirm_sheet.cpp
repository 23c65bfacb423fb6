/*
 * Asks for confirmation without blocking: present() builds the box, opens it and returns, and the
 * answer arrives later through the box's buttonClicked signal. Each button carries its response
 * code as a property, which answer() reads back into a choice, traces, and passes to the
 * continuation together with its cause. The object keeps no pointer to the box; attached() finds
 * it again by object name among the window's direct children.
 */
#include "app/dashboard/confirm_sheet.h"

#include <QApplication>
#include <QPushButton>

namespace tarnwick {

namespace {

constexpr const char* kSheetName = "confirmSheet";
constexpr const char* kResponseProperty = "confirmResponse";

}  // namespace

// The tracker is held by reference and must outlive this object. The trace may be null, and then
// nothing is recorded.
ConfirmSheet::ConfirmSheet(std::shared_ptr<const ActionTrace> trace, const InputTracker& input)
    : trace_(std::move(trace)), input_(input) {}

QMessageBox* ConfirmSheet::attached(QWidget& window) {
    return window.findChild<QMessageBox*>(QString::fromLatin1(kSheetName),
                                          Qt::FindDirectChildrenOnly);
}

QMessageBox* ConfirmSheet::present(QWidget& window, DashboardConfirm kind, const std::string& title,
                                   const std::string& message, Continuation then) {
    // With a box already open, the new request is dropped and its continuation is never called.
    if (attached(window)) return nullptr;
    const ConfirmAlert alert = kind.alert(title, message);

    auto* box = new QMessageBox(&window);
    box->setObjectName(QString::fromLatin1(kSheetName));
    // The box deletes itself on closing, so a caller must not keep the returned pointer beyond
    // that.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    box->setWindowModality(Qt::WindowModal);
    box->setWindowTitle(QStringLiteral("Pellmark"));
    box->setText(QString::fromStdString(alert.title));
    box->setInformativeText(QString::fromStdString(alert.message));
    for (const auto& b : alert.buttons) {
        QPushButton* button =
            box->addButton(QString::fromStdString(b.title),
                           b.destructive ? QMessageBox::DestructiveRole : QMessageBox::RejectRole);
        button->setProperty(kResponseProperty, QVariant::fromValue<qint64>(b.response));
        // Return presses the focused button; the safe one is the default, and has the focus
        // when the sheet opens, so Return alone never destroys.
        button->setAutoDefault(true);
        if (b.returnKey) {
            box->setDefaultButton(button);
            box->setEscapeButton(button);
        }
    }

    if (trace_) {
        trace_->record(
            "sheet_open",
            {{"sheet", std::string(kind.caseName())},
             {"title", title},
             {"app", {{"active", QApplication::applicationState() == Qt::ApplicationActive}}}});
    }
    // The connection ends with the box, its context object, but the lambda also uses this object,
    // which therefore has to live as long as an open box.
    QObject::connect(box, &QMessageBox::buttonClicked, box,
                     [this, kind, title, then](QAbstractButton* button) {
                         const auto response = button->property(kResponseProperty).toLongLong();
                         answer(kind, title, response, then);
                     });
    box->open();
    if (QPushButton* safe = box->defaultButton()) safe->setFocus();
    return box;
}

ActionCause ConfirmSheet::rowButtonCause(const std::string& button) const {
    return ActionCause::rowButton(button, input_.current(), frontmostAppIdentifier(),
                                  input_.uptimeSeconds());
}

void ConfirmSheet::answer(DashboardConfirm kind, const std::string& title, std::int64_t response,
                          const Continuation& then) {
    // The input and the time are read once, before anything else runs, so the trace and the cause
    // describe the same moment.
    const auto event = input_.current();
    const double now = input_.uptimeSeconds();
    if (trace_) {
        trace_->record("sheet_response", {{"sheet", std::string(kind.caseName())},
                                          {"title", title},
                                          {"response", response},
                                          {"choice", kind.choiceTitle(response)},
                                          {"trigger", ActionTrace::trigger(event, now)}});
    }
    const ActionCause cause =
        ActionCause::sheet(kind, response, event, frontmostAppIdentifier(), now);
    // A response that maps to no choice, such as a cancel, ends here after being traced. The check
    // on `then` matters because calling an empty std::function throws.
    if (const auto choice = kind.choice(response)) {
        if (then) then(*choice, cause);
    }
}

}  // namespace tarnwick
