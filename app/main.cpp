// Tarnwick, the tray application of Pellmark.
#include <QApplication>
#include <QDateTime>
#include <QSettings>

#include "app/app_delegate.h"
#include "app/settings/json_settings_format.h"
#include "app/settings/settings_file.h"
#include "app/system_services.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The tray item's title is the application name: the name people know it by. The settings
    // file keeps its own name below.
    QApplication::setApplicationName(QStringLiteral("Pellmark"));
    QApplication::setApplicationDisplayName(QStringLiteral("Pellmark"));
    QApplication::setOrganizationName(QStringLiteral("Pellmark"));
    QApplication::setDesktopFileName(QStringLiteral("pellmark"));
    // A tray application: closing its windows never ends it.
    QApplication::setQuitOnLastWindowClosed(false);

    // A second copy brings the first forward and leaves before it reads, moves or writes any
    // settings: the first copy owns them.
    auto instances = tarnwick::makePlatformInstanceChannel();
    if (tarnwick::AppDelegate::handOverToRunningCopy(*instances)) return 0;

    // An unreadable settings file would be read as empty and replaced by the first save.
    const auto unreadable = tarnwick::setAsideUnreadableSettings(tarnwick::userSettingsFilePath(),
                                                                 QDateTime::currentDateTimeUtc());
    QSettings settings(tarnwick::jsonSettingsFormat(), QSettings::UserScope,
                       QStringLiteral("Pellmark"), QStringLiteral("Tarnwick"));
    tarnwick::AppServices services = tarnwick::systemServices(settings);
    services.instances = std::move(instances);
    if (unreadable) {
        services.log->write("general", unreadable->logLine().toStdString());
        services.settingsNotice = unreadable->notice();
    }
    tarnwick::AppDelegate delegate(std::move(services));
    if (!delegate.start()) return 0;
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate,
                     [&delegate] { delegate.stop(); });
    return QApplication::exec();
}
