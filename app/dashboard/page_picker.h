#pragma once

#include <QWidget>

class QPushButton;

namespace tarnwick {

enum class DashboardPage { memory, background, history };

// The segmented picker at the top left of the dashboard: "Memory", "Background" and "History".
class PagePicker : public QWidget {
    Q_OBJECT
public:
    explicit PagePicker(QWidget* parent = nullptr);
    DashboardPage page() const { return page_; }
    void setPage(DashboardPage page);
    QPushButton* button(DashboardPage page) const;

Q_SIGNALS:
    void pageChanged(tarnwick::DashboardPage page);

private:
    DashboardPage page_ = DashboardPage::memory;
    QPushButton* memory_ = nullptr;
    QPushButton* background_ = nullptr;
    QPushButton* history_ = nullptr;
};

}  // namespace tarnwick
