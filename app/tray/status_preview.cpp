// tarnwick-status-preview: shows the status icon and its open menu for one snapshot document,
// drawn by the application's own code, in a strip that stands in for a desktop panel. For
// screenshots on machines whose desktop has no tray (scripts/screenshots runs it under Xvfb).
//
//   tarnwick-status-preview SNAPSHOT.json [memoryUsed|diskSpill|iconOnly]
#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <cstdio>

#include "app/app_version.h"
#include "app/tray/menu_builder.h"
#include "app/tray/status_look.h"
#include "core/snapshot/snapshot_decoder.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: tarnwick-status-preview SNAPSHOT.json [display]\n");
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const auto decoded = tarnwick::decodeSnapshot(file.readAll().toStdString());
    if (!decoded) {
        std::fprintf(stderr, "not a snapshot: %s\n", decoded.error.c_str());
        return 1;
    }
    const auto display =
        tarnwick::menuBarDisplayFromStored(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString())
            .value_or(tarnwick::MenuBarDisplay::memoryUsed);
    const tarnwick::StatusLook look = tarnwick::statusLookFor(*decoded.value, display);

    // The panel: the icon as a tray draws it (24 px) and at twice that, with its title text.
    QWidget panel(nullptr, Qt::FramelessWindowHint);
    panel.setObjectName(QStringLiteral("panel"));
    panel.setStyleSheet(
        QStringLiteral("#panel { background: #2b2b2b; } QLabel { color: #eeeeee; }"));
    auto* row = new QHBoxLayout(&panel);
    row->setContentsMargins(8, 4, 8, 4);
    auto* hint = new QLabel(QCoreApplication::translate("StatusPreview", "Tray:"), &panel);
    auto* small = new QLabel(&panel);
    small->setPixmap(QPixmap::fromImage(tarnwick::renderStatusIcon(look, 24)));
    auto* large = new QLabel(&panel);
    large->setPixmap(QPixmap::fromImage(tarnwick::renderStatusIcon(look, 48)));
    auto* title =
        new QLabel(look.title() + QStringLiteral("   (") + look.toolTip + QLatin1Char(')'), &panel);
    row->addWidget(hint);
    row->addWidget(small);
    row->addWidget(large);
    row->addWidget(title);
    row->addStretch();
    panel.setGeometry(0, 0, 1000, 56);
    panel.show();

    tarnwick::MenuState state;
    state.now = tarnwick::WallClock::now();
    state.version = tarnwick::appVersion();
    state.updaterTitle = QStringLiteral("Updates are configured in release builds");
    const auto menu = tarnwick::buildFullMenu(*decoded.value, state, {});
    QTimer::singleShot(300, [&] { menu->popup(QPoint(40, 60)); });
    return QApplication::exec();
}
