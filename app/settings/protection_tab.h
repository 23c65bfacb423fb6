#pragma once

#include <QWidget>
#include <vector>

#include "app/settings/settings_rules.h"

class QCheckBox;
class QGroupBox;
class QPlainTextEdit;
class QVBoxLayout;

namespace tarnwick {

class AppSettings;
class TarnwickStore;

// The "Protection" tab: the browser profiles the engine sees running, each with a toggle that
// keeps it, and the kept names as an editable list.
class ProtectionTab : public QWidget {
    Q_OBJECT
public:
    ProtectionTab(AppSettings& settings, TarnwickStore& store, QWidget* parent = nullptr);

    QPlainTextEdit* keptProfileEditor() const { return editor_; }

private:
    void rebuildProfiles();
    void syncEditorFromSettings();
    void addProfileRow(const DetectedProfile& profile);

    AppSettings& settings_;
    TarnwickStore& store_;
    QVBoxLayout* profileRows_ = nullptr;
    std::vector<DetectedProfile> shown_;
    std::vector<QCheckBox*> toggles_;
    bool shownOnce_ = false;
    QPlainTextEdit* editor_ = nullptr;
    bool editing_ = false;
};

}  // namespace tarnwick
