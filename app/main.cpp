// Tarnwick, the tray application of Pellmark.
#include <QApplication>
#include <QSettings>

#include "app/app_delegate.h"
#include "app/settings/json_settings_format.h"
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

    QSettings settings(tarnwick::jsonSettingsFormat(), QSettings::UserScope,
                       QStringLiteral("Pellmark"), QStringLiteral("Tarnwick"));
    tarnwick::AppDelegate delegate(tarnwick::systemServices(settings));
    if (!delegate.start()) return 0;
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate,
                     [&delegate] { delegate.stop(); });
    return QApplication::exec();
}
