#pragma once

#include <QColor>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <functional>

#include "app/dashboard/dashboard_style.h"
#include "core/common/platform_words.h"
#include "core/dashboard/palette.h"
#include "core/snapshot/engine_snapshot.h"

class QLabel;
class QToolButton;

namespace tarnwick {

class WrappingLabel;

// The header's level colour: "Critical" close, "Warn" caution, anything else calm.
DashboardColor headerLevelColor(const std::string& level);

// The sentence under the headline: how much memory is held and how much of it is on disk.
QString headerSentence(const EngineSnapshot& snapshot,
                       const PlatformWords& words = platformWords());

// The help texts of the refresh and settings buttons, naming their shortcuts the platform's way.
QString refreshHelpText(const PlatformWords& words = platformWords());
QString settingsHelpText(const PlatformWords& words = platformWords());

// The dashboard's header: the level dot, the headline with its sentence, and the refresh and
// settings buttons.
class DashboardHeader : public QWidget {
    Q_OBJECT
public:
    explicit DashboardHeader(QWidget* parent = nullptr);

    void show(const EngineSnapshot& snapshot);
    // Adds a button that asks for the application's menu (the window adds F10).
    void showMenuButton();
    // Asks for the menu under the menu button, when it shows.
    void requestMenu();

    QString headline() const;
    QString sentence() const;
    QColor dotColor() const;

Q_SIGNALS:
    void refreshRequested();
    void settingsRequested();
    // The menu button or F10: the menu opens at `at` (screen coordinates).
    void menuRequested(QPoint at);

private:
    class Dot;
    Dot* dot_ = nullptr;
    WrappingLabel* headline_ = nullptr;
    WrappingLabel* sentence_ = nullptr;
    QToolButton* menuButton_ = nullptr;
};

}  // namespace tarnwick
