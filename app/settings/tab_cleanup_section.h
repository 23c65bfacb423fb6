#pragma once

#include <QGroupBox>
#include <QStringList>
#include <functional>

#include "core/common/platform_words.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QVBoxLayout;

namespace tarnwick {

class TabSweeper;
class TarnwickStore;

// The "Close idle tabs" section of the automation tab, bound to the tab sweeper: its switch and
// options, the browsers' state lines, the recently closed tabs with "Reopen", and the last error.
class TabCleanupSection : public QGroupBox {
    Q_OBJECT
public:
    static constexpr int kRecentlyClosedShown = 20;

    TabCleanupSection(TabSweeper& sweeper, TarnwickStore& store,
                      bool tabsReadable = platformWords().readsBrowserTabs,
                      QWidget* parent = nullptr);
    ~TabCleanupSection() override;

    // Opens the system's Automation privacy settings; the button is shown only when set.
    std::function<void()> openAutomationSettings;

    // The state lines as shown: each browser's line, in bundle identifier order where tabs can
    // be read, else one line per running browser saying its tabs can't be read.
    QStringList stateLines() const;

private:
    void syncControls();
    void rebuildDynamic();
    void addRecentlyClosed(QVBoxLayout* into);

    TabSweeper& sweeper_;
    TarnwickStore& store_;
    bool tabsReadable_;
    QCheckBox* enabled_ = nullptr;
    QLabel* unavailableReason_ = nullptr;
    QComboBox* after_ = nullptr;
    QCheckBox* onlyWhenTight_ = nullptr;
    QLabel* neverCloseTitle_ = nullptr;
    QPlainTextEdit* neverClose_ = nullptr;
    QVBoxLayout* dynamic_ = nullptr;
    QString shownSignature_;
    bool editing_ = false;
};

}  // namespace tarnwick
