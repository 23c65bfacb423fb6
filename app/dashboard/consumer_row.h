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

    // Where the row's columns stand, for the table's header: the name starts after the chevron
    // and the colour dot, the size bar and the size make the memory column, the locate and
    // delete buttons close the row.
    static constexpr int kMargin = 8;
    static constexpr int kSpacing = 8;
    static constexpr int kChevronWidth = 12;
    static constexpr int kDotWidth = 9;
    static constexpr int kBarWidth = 120;
    static constexpr int kSizeLabelWidth = 64;
    static constexpr int kIconButton = 18;
    static constexpr int kNameIndent = kMargin + kChevronWidth + kSpacing + kDotWidth + kSpacing;
    static constexpr int kSizeWidth = kBarWidth + kSpacing + kSizeLabelWidth;
    static constexpr int kButtonsWidth = 2 * (kSpacing + kIconButton) + kMargin;

    void setModel(const ConsumerRowModel& model, bool expanded);
    void setHovered(const PidSet& hovered);
    // The row the keyboard is on: drawn in the selection colour.
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    // Where a menu opened from the keyboard appears, in the row's coordinates.
    QPoint menuPoint() const;
    void showProcesses(const std::vector<ProcessRow>& rows, const std::vector<ProcessRow>& tabs,
                       const PidSet& protectedPids, const PidSet& keptPids);

    const ConsumerGroup& group() const { return model_.group; }
    const StartTimes& starts() const { return model_.starts; }
    bool isExpanded() const { return expanded_; }
    bool isDimmed() const { return dimmed_; }
    QString secondLine() const;
    QToolButton* trashButton() const { return trash_; }
    QToolButton* foldButton() const { return chevron_; }
    QToolButton* locateButton() const { return locate_; }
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
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    class Dot;
    class SizeBar;
    void rebuildSessions();

    ConsumerRowModel model_;
    bool expanded_ = false;
    bool dimmed_ = false;
    bool highlighted_ = false;
    bool selected_ = false;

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
