/*
 * Turns a selection of processes into one desktop action: raise a window of this application,
 * reveal a file, or beep when there is nothing to show. open() lets Locate::decide choose the
 * target, then resolves it to a path or to this process itself. The effects go through hooks_, so
 * other behaviour can be passed in at construction, and an empty hook is skipped.
 */
#include "app/platform/linux/desktop_locator.h"

#include <QApplication>
#include <QWidget>

#include "app/platform/file_reveal.h"

namespace tarnwick {

std::shared_ptr<Locator> makeDesktopLocator(std::shared_ptr<const ProcessFacts> facts,
                                            Pid selfPid) {
    return std::make_shared<DesktopLocator>(std::move(facts), selfPid,
                                            DesktopLocator::desktopHooks());
}

DesktopLocator::DesktopLocator(std::shared_ptr<const ProcessFacts> facts, Pid selfPid, Hooks hooks)
    : facts_(std::move(facts)), selfPid_(selfPid), hooks_(std::move(hooks)) {}

DesktopLocator::Hooks DesktopLocator::desktopHooks() {
    Hooks h;
    h.reveal = [](const QString& path) { revealInFileManager(path); };
    h.raiseOwnWindow = [] {
        // Looked up at the time of the call, not when the hooks are made; with no active window
        // nothing happens.
        if (QWidget* w = QApplication::activeWindow()) {
            w->raise();
            w->activateWindow();
        }
    };
    h.beep = [] { QApplication::beep(); };
    return h;
}

void DesktopLocator::open(const std::vector<Pid>& pids) {
    const Pid self = selfPid_;
    // Only this process counts as an app here, since it is the only one whose windows can be
    // raised.
    const auto isRegularApp = [self](Pid pid) { return pid == self; };
    const auto target = Locate::decide(pids, isRegularApp, *facts_);
    if (!target) {
        if (hooks_.beep) hooks_.beep();
        return;
    }
    QString path;
    if (target->kind == ProcessLocation::Target::Kind::app) {
        if (target->pid == self) {
            if (hooks_.raiseOwnWindow) hooks_.raiseOwnWindow();
            return;
        }
        // An app target other than this process has no window to raise, so its executable is
        // revealed; an unknown one ends in a beep.
        const auto exe = facts_->executablePath(target->pid);
        if (!exe) {
            if (hooks_.beep) hooks_.beep();
            return;
        }
        path = QString::fromStdString(*exe);
    } else {
        path = QString::fromStdString(target->path);
    }
    if (hooks_.reveal) hooks_.reveal(path);
}

}  // namespace tarnwick
