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
    DashboardHeader(std::function<void()> refresh, std::function<void()> openSettings,
                    QWidget* parent = nullptr);

    void show(const EngineSnapshot& snapshot);
    // Adds a button (and F10) that opens the application's menu at the given screen point.
    void setMenuButton(std::function<void(QPoint)> showMenu);

    QString headline() const;
    QString sentence() const;
    QColor dotColor() const;

private:
    class Dot;
    Dot* dot_ = nullptr;
    QLabel* headline_ = nullptr;
    QLabel* sentence_ = nullptr;
    QToolButton* menuButton_ = nullptr;
};

}  // namespace tarnwick
