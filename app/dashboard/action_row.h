#pragma once

#include <QWidget>
#include <functional>
#include <optional>

#include "core/dashboard/action_wording.h"
#include "core/platform/pid.h"

class QAbstractButton;
class QLabel;

namespace tarnwick {

// One action of the free-up panel: its title and subtitle, the memory it gives back, and a button
// by group: "Close" (safe), "Quit…" (your call), or a "How to do it" fold (by hand) that shows
// the action's detail.
class ActionRow : public QWidget {
    Q_OBJECT
public:
    ActionRow(EngineAction action, std::optional<EngineConsumer> target, ActionGroup group,
              std::function<void()> onClose, std::function<void(const PidSet&)> onHover,
              QWidget* parent = nullptr);

    void setHovered(const PidSet& hovered);

    const EngineAction& action() const { return action_; }
    QAbstractButton* button() const { return button_; }
    bool isOpen() const { return open_; }
    bool isHighlighted() const { return highlighted_; }
    QString title() const;
    QString subtitle() const;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setOpen(bool open);

    EngineAction action_;
    ActionGroup group_;
    PidSet hoverPids_;
    std::function<void()> onClose_;
    std::function<void(const PidSet&)> onHover_;
    bool open_ = false;
    bool highlighted_ = false;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QLabel* detail_ = nullptr;
    QAbstractButton* button_ = nullptr;
};

}  // namespace tarnwick
