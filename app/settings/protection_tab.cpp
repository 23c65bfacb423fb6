#include "app/settings/protection_tab.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/settings/app_settings.h"
#include "app/settings/settings_style.h"
#include "app/tarnwick_store.h"
#include "core/common/platform_words.h"

namespace tarnwick {

namespace {
constexpr int kLongestToggleTextPixels = 420;
}  // namespace

ProtectionTab::ProtectionTab(AppSettings& settings, TarnwickStore& store, QWidget* parent)
    : QWidget(parent), settings_(settings), store_(store) {
    auto* layout = new QVBoxLayout(this);

    auto* profiles = new QGroupBox(
        tr("Browser profiles on this ") +
        QString::fromUtf8(platformWords().computer.data(), platformWords().computer.size()));
    auto* profilesLayout = new QVBoxLayout(profiles);
    profileRows_ = new QVBoxLayout;
    profilesLayout->addLayout(profileRows_);
    profilesLayout->addWidget(settings_style::secondaryLabel(
        tr("Kept profiles are never closed, by you or by autopilot."), true));
    layout->addWidget(profiles);

    auto* byName = new QGroupBox(tr("Add by folder name"));
    auto* byNameLayout = new QVBoxLayout(byName);
    editor_ = new QPlainTextEdit;
    editor_->setFont(settings_style::editorFont());
    editor_->setMinimumHeight(70);
    editor_->setMaximumHeight(120);
    editor_->setTabChangesFocus(true);
    editor_->setAccessibleName(tr("Kept browser profile folder names, one per line"));
    byNameLayout->addWidget(editor_);
    layout->addWidget(byName);
    layout->addStretch(1);

    // Every edit is stored at once. The editor keeps what is being typed (a new line, spaces)
    // instead of showing the stored form back, which would swallow each line break as it is
    // typed; it shows the stored form again when the names change from elsewhere.
    connect(editor_, &QPlainTextEdit::textChanged, this, [this] {
        if (editing_) return;
        const QStringList names = parseKeptProfileText(editor_->toPlainText());
        if (names == settings_.keptProfileNames()) return;
        editing_ = true;
        settings_.setKeptProfileText(editor_->toPlainText());
        editing_ = false;
    });
    connect(&settings_, &AppSettings::keptProfileNamesChanged, this, [this] {
        if (!editing_) syncEditorFromSettings();
        rebuildProfiles();
    });
    connect(&store_, &TarnwickStore::snapshotChanged, this, &ProtectionTab::rebuildProfiles);

    syncEditorFromSettings();
    rebuildProfiles();
}

void ProtectionTab::syncEditorFromSettings() {
    if (parseKeptProfileText(editor_->toPlainText()) == settings_.keptProfileNames()) return;
    editing_ = true;
    editor_->setPlainText(settings_.keptProfileText());
    editing_ = false;
}

void ProtectionTab::rebuildProfiles() {
    const auto& snapshot = store_.snapshot();
    std::vector<DetectedProfile> profiles = snapshot && snapshot->consumers
                                                ? detectedProfiles(*snapshot->consumers)
                                                : std::vector<DetectedProfile>{};
    const QStringList kept = settings_.keptProfileNames();
    // Rows are rebuilt only when the profiles shown change, so a toggle keeps its focus between
    // refreshes; a change of the kept names only moves the toggles.
    if (!shownOnce_ || profiles != shown_) {
        shownOnce_ = true;
        shown_ = profiles;
        toggles_.clear();
        while (QLayoutItem* item = profileRows_->takeAt(0)) {
            // Later, not now: this may run inside a signal of the toggle being replaced.
            if (QWidget* widget = item->widget()) {
                widget->hide();
                widget->deleteLater();
            }
            delete item;
        }
        if (profiles.empty()) {
            profileRows_->addWidget(settings_style::secondaryLabel(
                tr("No automation browser profiles are running right now.")));
        }
        for (const DetectedProfile& profile : profiles) addProfileRow(profile);
    }
    for (auto* toggle : toggles_) {
        const QSignalBlocker block(toggle);
        toggle->setChecked(profileKeptIn(kept, toggle->property("profileName").toString()));
    }
}

void ProtectionTab::addProfileRow(const DetectedProfile& profile) {
    auto* row = new QWidget;
    auto* rowLayout = new QVBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 4);
    rowLayout->setSpacing(0);
    // "&" would otherwise mark a keyboard shortcut; a long name is cut short (the whole name is
    // the toggle's accessible name and help) rather than widen the window.
    auto* toggle =
        new QCheckBox(fontMetrics()
                          .elidedText(profile.name, Qt::ElideMiddle, kLongestToggleTextPixels)
                          .replace(QLatin1Char('&'), QStringLiteral("&&")));
    toggle->setToolTip(profile.name);
    toggle->setProperty("profileName", profile.name);
    toggle->setAccessibleName(profile.name);
    const QString caption = profileCaption(profile);
    toggle->setAccessibleDescription(caption);
    auto* captionLabel = settings_style::secondaryLabel(caption, true);
    captionLabel->setIndent(24);
    rowLayout->addWidget(toggle);
    rowLayout->addWidget(captionLabel);
    profileRows_->addWidget(row);
    toggles_.push_back(toggle);
    const QString name = profile.name;
    connect(toggle, &QCheckBox::toggled, this, [this, name](bool keep) {
        const QStringList next = withProfileKept(settings_.keptProfileNames(), name, keep);
        if (next != settings_.keptProfileNames()) settings_.setKeptProfileNames(next);
    });
}

}  // namespace tarnwick
