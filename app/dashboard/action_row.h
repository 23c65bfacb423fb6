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
              QWidget* parent = nullptr);

    void setHovered(const PidSet& hovered);

    const EngineAction& action() const { return action_; }
    // The row's button: "Close" or "Quit…", or the fold of a row done by hand.
    QAbstractButton* button() const { return button_; }
    // Whether the button ends processes (it is not the fold of a row done by hand).
    bool closes() const { return group_ != ActionGroup::byHand; }
    bool isOpen() const { return open_; }
    bool isHighlighted() const { return highlighted_; }
    QString title() const;
    QString subtitle() const;

Q_SIGNALS:
    // The pointer entered the row (the pids it would end) or left it (none).
    void hovered(const PidSet& pids);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setOpen(bool open);

    EngineAction action_;
    ActionGroup group_;
    PidSet hoverPids_;
    bool open_ = false;
    bool highlighted_ = false;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QLabel* detail_ = nullptr;
    QAbstractButton* button_ = nullptr;
};

}  // namespace tarnwick
