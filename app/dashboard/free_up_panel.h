#pragma once

#include <QWidget>
#include <optional>
#include <vector>

#include "core/dashboard/action_wording.h"
#include "core/platform/pid.h"

class QLabel;
class QVBoxLayout;

namespace tarnwick {

class WrappingLabel;

class ActionRow;

// The "Free up memory" panel: what closing everything safe gives back, the outcome of the last
// action, and the engine's actions in three sections ("Safe to close", "Your call", "By hand").
class FreeUpPanel : public QWidget {
    Q_OBJECT
public:
    explicit FreeUpPanel(QWidget* parent = nullptr);

    // Shows the snapshot's actions; a press asks for an action with the pids as this snapshot
    // listed them.
    void setSnapshot(const EngineSnapshot& snapshot);
    void setLastResult(const std::optional<QString>& text);
    void setHovered(const PidSet& hovered);

    QString summary() const;
    std::optional<QString> lastResult() const;
    // The section headers shown, in order, as written ("Safe to close", ...).
    QStringList sections() const;
    std::vector<ActionRow*> rows() const { return rows_; }

Q_SIGNALS:
    // "Close" or "Quit…" on an action.
    void closeRequested(const OfferedAction& offer);
    // The pointer is over an action (the pids it would end) or left it (none).
    void hovered(const PidSet& pids);

private:
    QLabel* summary_ = nullptr;
    QWidget* result_ = nullptr;
    WrappingLabel* resultText_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* listColumn_ = nullptr;
    std::vector<ActionRow*> rows_;
    QStringList sections_;
    std::vector<EngineAction> shownActions_;
    std::vector<EngineConsumer> shownConsumers_;
    std::optional<StartTimes> shownStarts_;
};

}  // namespace tarnwick
