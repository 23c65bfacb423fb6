#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/dashboard/dashboard_style.h"
#include "app/dashboard/process_list.h"
#include "core/dashboard/memory_map.h"
#include "core/growth/growth_tracker.h"

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace tarnwick {

// What a consumer row needs to show one group.
struct ConsumerRowModel {
    ConsumerGroup group;
    StartTimes starts;  // the group's processes as the snapshot listed them
    DashboardColor colour;
    double barFraction = 0;  // the group's share of the largest group
    std::optional<GrowthReading> growth;
    bool last = false;  // no rule under the last row
};

// One row of the consumer table: the fold chevron, the colour dot, name with its tag (or its
// growth in the caution colour), a size bar, the size, the locate and delete buttons; unfolded,
// the agent sessions with their "Stop" buttons and the process list.
class ConsumerRow : public QWidget {
    Q_OBJECT
public:
    explicit ConsumerRow(QWidget* parent = nullptr);

    void setModel(const ConsumerRowModel& model, bool expanded);
    void setHovered(const PidSet& hovered);
    void showProcesses(const std::vector<ProcessRow>& rows, const std::vector<ProcessRow>& tabs,
                       const PidSet& protectedPids, const PidSet& keptPids);

    const ConsumerGroup& group() const { return model_.group; }
    const StartTimes& starts() const { return model_.starts; }
    bool isExpanded() const { return expanded_; }
    bool isDimmed() const { return dimmed_; }
    QString secondLine() const;
    QToolButton* trashButton() const { return trash_; }
    QToolButton* foldButton() const { return chevron_; }
    ProcessList* processList() const { return processes_; }

    // The help of the delete button.
    static QString deleteHelp(const ConsumerGroup& group);

Q_SIGNALS:
    void toggleRequested(const std::string& id);
    // The pointer entered the row (its group's pids) or left it (none).
    void hovered(const std::vector<Pid>& pids);
    void locateRequested(const std::vector<Pid>& pids);
    void removeRequested(const ConsumerGroup& group, const StartTimes& starts);
    void stopRequested(const EngineConsumer& session, const StartTimes& starts);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    class Dot;
    class SizeBar;
    void rebuildSessions();

    ConsumerRowModel model_;
    bool expanded_ = false;
    bool dimmed_ = false;
    bool highlighted_ = false;

    QWidget* header_ = nullptr;
    QToolButton* chevron_ = nullptr;
    Dot* dot_ = nullptr;
    ElidingLabel* name_ = nullptr;
    ElidingLabel* second_ = nullptr;
    SizeBar* bar_ = nullptr;
    QLabel* size_ = nullptr;
    QToolButton* locate_ = nullptr;
    QToolButton* trash_ = nullptr;
    QWidget* unfolded_ = nullptr;
    QWidget* sessions_ = nullptr;
    ProcessList* processes_ = nullptr;
};

}  // namespace tarnwick
