#include "app/platform/linux/desktop_locator.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>
#include <QWidget>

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
    h.showItem = [](const QString& uri) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"),
            QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << QStringList{uri} << QString();
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
        return reply.type() == QDBusMessage::ReplyMessage;
    };
    h.openFolder = [](const QString& path) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    };
    h.raiseOwnWindow = [] {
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
        const auto exe = facts_->executablePath(target->pid);
        if (!exe) {
            if (hooks_.beep) hooks_.beep();
            return;
        }
        path = QString::fromStdString(*exe);
    } else {
        path = QString::fromStdString(target->path);
    }
    const QString uri = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    if (hooks_.showItem && hooks_.showItem(uri)) return;
    const QFileInfo info(path);
    if (hooks_.openFolder) hooks_.openFolder(info.isDir() ? path : info.absolutePath());
}

}  // namespace tarnwick
