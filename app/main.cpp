// Tarnwick, the tray application of Pellmark.
#include <QApplication>
#include <QColor>
#include <QDateTime>
#include <QIcon>
#include <QPalette>
#include <QSettings>
#include <cstdio>
#include <cstring>

#include "app/app_delegate.h"
#include "app/app_version.h"
#include "app/dashboard/focus_ring_style.h"
#include "app/dashboard/readable_colors.h"
#include "app/settings/json_settings_format.h"
#include "app/settings/settings_file.h"
#include "app/system_services.h"

namespace {

// The installed desktop entry, icon and AppStream file are named after this id.
constexpr const char* kDesktopId = "io.github.brenlow.pellmark";

// --help and --version answer before QApplication, which needs a display; anything else (Qt's
// own options such as -platform) is left to Qt.
bool answeredCommandLine(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "-V") == 0) {
            std::printf("Pellmark %s\n", qPrintable(tarnwick::appVersion()));
            return true;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf(
                "Pellmark, the memory watchdog in the system tray: runs the tarnwick engine every\n"
                "five seconds and shows the level, notifications and a dashboard.\n\n"
                "Usage: %s [Qt options]\n\n"
                "Options:\n"
                "  -h,--help     Print help\n"
                "  -V,--version  Print version\n",
                argv[0]);
            return true;
        }
    }
    return false;
}

// A dark palette on the Fusion style, for pictures and checks of the windows in a dark theme on
// screens that have no desktop theme to ask (PELLMARK_PALETTE=dark).
void useDarkPalette() {
    QApplication::setStyle(QStringLiteral("Fusion"));
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(40, 42, 46));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Base, QColor(30, 31, 34));
    dark.setColor(QPalette::AlternateBase, QColor(48, 50, 54));
    dark.setColor(QPalette::ToolTipBase, QColor(30, 31, 34));
    dark.setColor(QPalette::ToolTipText, QColor(230, 230, 230));
    dark.setColor(QPalette::PlaceholderText, QColor(160, 160, 165));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::Button, QColor(53, 55, 60));
    dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    dark.setColor(QPalette::BrightText, Qt::white);
    dark.setColor(QPalette::Highlight, QColor(61, 125, 200));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::Link, QColor(110, 170, 240));
    dark.setColor(QPalette::Mid, QColor(80, 82, 88));
    dark.setColor(QPalette::Midlight, QColor(70, 72, 78));
    dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(130, 130, 135));
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(130, 130, 135));
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(130, 130, 135));
    QApplication::setPalette(dark);
}

}  // namespace

int main(int argc, char** argv) {
    if (answeredCommandLine(argc, argv)) return 0;
    QApplication app(argc, argv);
    if (qEnvironmentVariable("PELLMARK_PALETTE") == QLatin1String("dark")) useDarkPalette();
    // The tray item's title is the application name: the name people know it by. The settings
    // file keeps its own name below.
    QApplication::setApplicationName(QStringLiteral("Pellmark"));
    QApplication::setApplicationDisplayName(QStringLiteral("Pellmark"));
    QApplication::setOrganizationName(QStringLiteral("Pellmark"));
    QApplication::setDesktopFileName(QString::fromLatin1(kDesktopId));
    // The installed icon (the hicolor theme); nothing in a build tree, where windows keep Qt's.
    QApplication::setWindowIcon(QIcon::fromTheme(QString::fromLatin1(kDesktopId)));
    // A tray application: closing its windows never ends it.
    QApplication::setQuitOnLastWindowClosed(false);
    // A focus ring that shows on every control; captions and secondary lines readable on the
    // desktop's palette; a dark palette on request where the desktop's Qt has no theme that
    // follows a dark appearance.
    QApplication::setStyle(new tarnwick::FocusRingStyle);
    const bool dark = qEnvironmentVariable("PELLMARK_COLOR_SCHEME") == QLatin1String("dark");
    QApplication::setPalette(tarnwick::Readable::applicationPalette(
        dark ? tarnwick::Readable::darkPalette() : QApplication::palette()));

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
