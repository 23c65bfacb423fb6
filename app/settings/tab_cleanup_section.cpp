/*
 * Binds the controls for closing idle tabs to the tab sweeper, which holds the real state. User
 * input goes from a control to the sweeper; the sweeper's change callback then runs syncControls,
 * which copies its values back into the controls, and rebuildDynamic, which redraws the part below
 * them. Store snapshots trigger only that redraw. Blocked signals and the `editing_` flag keep the
 * two directions from feeding each other, and a signature of the shown content avoids needless
 * redraws.
 */
#include "app/settings/tab_cleanup_section.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

#include "app/dashboard/readable_colors.h"

#include "app/qt_text.h"
#include "app/settings/settings_rules.h"
#include "app/settings/settings_style.h"
#include "app/tarnwick_store.h"
#include "core/common/platform_words.h"
#include "core/tabs/tab_sweeper.h"

namespace tarnwick {

namespace {

QPushButton* sectionButton(const QString& text, const QString& description = QString()) {
    auto* button = new QPushButton(text);
    button->setAccessibleName(text);
    if (!description.isEmpty()) button->setAccessibleDescription(description);
    return button;
}

QString systemName() {
    const auto word = platformWords().system;
    // The word comes as a view with its own length, so the length is passed along instead of
    // relying on a terminating zero.
    return QString::fromUtf8(word.data(), static_cast<qsizetype>(word.size()));
}

}  // namespace

TabCleanupSection::TabCleanupSection(TabSweeper& sweeper, TarnwickStore& store, bool tabsReadable,
                                     QWidget* parent)
    : QGroupBox(tr("Close idle tabs"), parent),
      sweeper_(sweeper),
      store_(store),
      tabsReadable_(tabsReadable) {
    auto* layout = new QVBoxLayout(this);

    enabled_ = new QCheckBox(tr("Close tabs I have not looked at"));
    enabled_->setAccessibleName(enabled_->text());
    layout->addWidget(enabled_);
    // The reason is created only where tabs can't be read; elsewhere `unavailableReason_` stays
    // null.
    if (!tabsReadable_) {
        unavailableReason_ = settings_style::secondaryLabel(
            tr("Browsers on ") + systemName() +
                tr(" offer no way to read their tabs, so idle tabs can't be found."),
            true);
        layout->addWidget(unavailableReason_);
    }

    auto* afterRow = new QHBoxLayout;
    auto* afterLabel = new QLabel(tr("After"));
    after_ = new QComboBox;
    after_->setAccessibleName(tr("After"));
    afterLabel->setBuddy(after_);
    // Filled before the signal is connected further down: adding the first item makes it current,
    // and a connected handler would store that choice over the user's own. The minutes travel as
    // item data, so the handler never has to parse a label.
    for (const long long minutes : TabSweeper::kIdleChoices) {
        after_->addItem(qs(TabSweeper::idleChoiceLabel(minutes)), QVariant::fromValue(minutes));
    }
    afterRow->addWidget(afterLabel);
    afterRow->addWidget(after_);
    afterRow->addStretch(1);
    layout->addLayout(afterRow);

    onlyWhenTight_ = new QCheckBox(tr("Only when memory is tight"));
    onlyWhenTight_->setAccessibleName(onlyWhenTight_->text());
    layout->addWidget(onlyWhenTight_);

    neverCloseTitle_ = new QLabel(tr("Never close these sites"));
    neverClose_ = new QPlainTextEdit;
    neverClose_->setFont(settings_style::editorFont());
    neverClose_->setMinimumHeight(60);
    neverClose_->setMaximumHeight(100);
    // Tab moves on to the next control instead of typing a tab character, so keyboard users can
    // leave the box.
    neverClose_->setTabChangesFocus(true);
    neverClose_->setAccessibleName(tr("Sites that Pellmark should never close, one per line"));
    neverCloseTitle_->setBuddy(neverClose_);
    layout->addWidget(neverCloseTitle_);
    layout->addWidget(neverClose_);

    // Holds the rows that rebuildDynamic throws away and creates anew; the controls above are made
    // once and stay.
    dynamic_ = new QVBoxLayout;
    layout->addLayout(dynamic_);

    connect(enabled_, &QCheckBox::toggled, this, [this](bool on) {
        // Writes only a real difference, so a switch that already agrees with the sweeper does not
        // store the value again.
        if (on != sweeper_.isEnabled()) sweeper_.setEnabled(on);
    });
    connect(after_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // A combo box reports -1 when nothing is selected, and there are no minutes to read then.
        if (index < 0) return;
        const long long minutes = after_->itemData(index).toLongLong();
        if (minutes != sweeper_.idleMinutes()) sweeper_.setIdleMinutes(minutes);
    });
    connect(onlyWhenTight_, &QCheckBox::toggled, this, [this](bool on) {
        if (on != sweeper_.onlyWhenMemoryIsTight()) sweeper_.setOnlyWhenMemoryIsTight(on);
    });
    // The text is kept as typed (the sweeper stores its normalised lines), so it is never
    // rewritten under the cursor.
    connect(neverClose_, &QPlainTextEdit::textChanged, this, [this] {
        // Set while either side is writing the text. It stops a refill by syncControls from being
        // stored as if typed, and if storing sets off the change callback, it stops syncControls
        // from replacing the text in the middle of the edit.
        if (editing_) return;
        const std::string text = neverClose_->toPlainText().toStdString();
        if (text == sweeper_.neverCloseHostsText()) return;
        editing_ = true;
        sweeper_.setNeverCloseHostsText(text);
        editing_ = false;
    });

    // Both steps are needed: the first updates the fixed controls, the second the rows below them.
    sweeper_.setOnChange([this] {
        syncControls();
        rebuildDynamic();
    });
    // A snapshot holds none of the sweeper's options but may change which browsers are running, so
    // only the lower part is redrawn.
    connect(&store_, &TarnwickStore::snapshotChanged, this, &TabCleanupSection::rebuildDynamic);
    // Fills the controls once by hand, since no callback has to arrive before the section is first
    // shown.
    syncControls();
    rebuildDynamic();
}

// The callback captures `this` and is no Qt connection, so it does not end by itself with the
// section; left in place, the sweeper's next change would call into a destroyed object. The
// connection to the store is dropped by Qt.
TabCleanupSection::~TabCleanupSection() { sweeper_.setOnChange(nullptr); }

void TabCleanupSection::syncControls() {
    const bool on = sweeper_.isEnabled();
    {
        // Blocks the toggled signal for this scope only, so showing the stored value does not run
        // the handler for user input.
        const QSignalBlocker block(enabled_);
        enabled_->setChecked(on);
    }
    // Where tabs can't be read the switch can only be turned off (a settings file may hold it on).
    enabled_->setEnabled(tabsReadable_ || on);
    {
        const QSignalBlocker block(after_);
        int index = after_->findData(QVariant::fromValue(sweeper_.idleMinutes()));
        if (index < 0) {
            // A stored limit that is not one of the choices is shown as it is.
            after_->addItem(qs(TabSweeper::idleChoiceLabel(sweeper_.idleMinutes())),
                            QVariant::fromValue(sweeper_.idleMinutes()));
            // The added entry is the last one. It stays in the list, so the next sync finds it by
            // its minutes and does not add it twice.
            index = after_->count() - 1;
        }
        after_->setCurrentIndex(index);
    }
    {
        const QSignalBlocker block(onlyWhenTight_);
        onlyWhenTight_->setChecked(sweeper_.onlyWhenMemoryIsTight());
    }
    // Refills the box only when its text differs from the stored one, because setPlainText resets
    // the cursor and the undo history even for equal text.
    if (!editing_ && neverClose_->toPlainText().toStdString() != sweeper_.neverCloseHostsText()) {
        editing_ = true;
        neverClose_->setPlainText(qs(sweeper_.neverCloseHostsText()));
        editing_ = false;
    }
    // With the switch off the options are greyed out but keep their values, ready for when it is
    // turned on again.
    after_->setEnabled(on);
    onlyWhenTight_->setEnabled(on);
    neverCloseTitle_->setEnabled(on);
    neverClose_->setEnabled(on);
}

QStringList TabCleanupSection::stateLines() const {
    QStringList lines;
    if (tabsReadable_) {
        // Goes through the sweeper's states in their own order; rebuildDynamic walks the same
        // collection and pairs rows with these lines by position.
        for (const auto& [bundle, line] : sweeper_.browserStates()) lines.append(qs(line));
        return lines;
    }
    const auto& snapshot = store_.snapshot();
    // Until a snapshot with consumers exists, the list is empty and no browser is named.
    if (!snapshot || !snapshot->consumers) return lines;
    for (const QString& name : runningBrowserNames(*snapshot->consumers)) {
        lines.append(name + tr(": Tabs can't be read on ") + systemName());
    }
    return lines;
}

void TabCleanupSection::rebuildDynamic() {
    // Rebuilt only when what it shows changed, so a focused button survives the refreshes.
    const QStringList lines = stateLines();
    // Joins everything the lower part shows into one string to compare with the last one drawn.
    // Control characters separate the parts and end the entries, so neighbouring values can't run
    // together: "ab" and "c" differ from "a" and "bc". Anything new that is drawn below must be
    // added here too, or its changes will not appear.
    QString signature = lines.join(QLatin1Char('\n')) + QLatin1Char('\x1f');
    for (const auto& [bundle, message] : sweeper_.permissionMessages()) {
        signature += qs(bundle) + QLatin1Char('\x1e');
    }
    signature += QLatin1Char('\x1f');
    const auto& closed = sweeper_.recentlyClosed();
    // Counts only the entries that are drawn: with 25 closed tabs, a change among the last 5
    // causes no redraw.
    for (size_t i = 0; i < closed.size() && i < static_cast<size_t>(kRecentlyClosedShown); ++i) {
        signature += qs(closed[i].id.toString()) + QLatin1Char('\x1e');
    }
    signature += QLatin1Char('\x1f') + qs(sweeper_.reopenError().value_or(std::string()));
    // The separators make every signature non-empty, so the empty starting value always leads to a
    // first build.
    if (signature == shownSignature_ && !shownSignature_.isEmpty()) return;
    shownSignature_ = signature;

    while (QLayoutItem* item = dynamic_->takeAt(0)) {
        // Later, not now: this may run inside a click of a button being replaced.
        if (QWidget* widget = item->widget()) {
            // Deletion waits for the event loop, so the old row is hidden at once and does not
            // show through the new ones.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt hands over the layout item but not the widget in it, so the item is deleted
        // separately. It is no QObject and can go right away.
        delete item;
    }

    if (tabsReadable_) {
        int row = 0;
        for (const auto& [bundle, line] : sweeper_.browserStates()) {
            auto* holder = new QWidget;
            auto* rowLayout = new QHBoxLayout(holder);
            rowLayout->setContentsMargins(0, 0, 0, 0);
            // `row` advances with the loop over the same states that produced `lines`, so each
            // browser gets its own line.
            rowLayout->addWidget(settings_style::secondaryLabel(lines.value(row++)), 1);
            // The button needs three things: a permission message for this very browser, a system
            // that has such a settings page, and a callback to open it.
            if (sweeper_.permissionMessages().count(bundle) != 0 &&
                platformWords().hasAutomationSettings && openAutomationSettings) {
                auto* open = sectionButton(tr("Open Automation Settings"));
                connect(open, &QPushButton::clicked, this, [this] {
                    // Checked again at the click, as the public callback may have been cleared
                    // since the button was made.
                    if (openAutomationSettings) openAutomationSettings();
                });
                rowLayout->addWidget(open);
            }
            dynamic_->addWidget(holder);
        }
    } else {
        for (const QString& line : lines) dynamic_->addWidget(settings_style::secondaryLabel(line));
    }

    if (!closed.empty()) addRecentlyClosed(dynamic_);

    if (const auto& error = sweeper_.reopenError()) {
        auto* label = new QLabel;
        label->setTextFormat(Qt::PlainText);
        label->setText(qs(*error));
        label->setWordWrap(true);
        label->setFont(settings_style::captionFont(label->font()));
        QPalette palette = label->palette();
        // A label paints its text in the WindowText role, so the error colour is set there, chosen
        // to suit the current palette.
        palette.setColor(QPalette::WindowText, textColor(Palette::close, palette));
        label->setPalette(palette);
        dynamic_->addWidget(label);
    }
}

void TabCleanupSection::addRecentlyClosed(QVBoxLayout* into) {
    auto* header = new QWidget;
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 6, 0, 0);
    headerLayout->addWidget(new QLabel(tr("Recently closed")), 1);
    auto* reopenAll = sectionButton(tr("Reopen all"));
    connect(reopenAll, &QPushButton::clicked, this, [this] { sweeper_.reopenAll(); });
    headerLayout->addWidget(reopenAll);
    into->addWidget(header);

    const auto& closed = sweeper_.recentlyClosed();
    // Must use the same limit as the signature in rebuildDynamic, so that each drawn row is also
    // watched for changes.
    const size_t shown = std::min(closed.size(), static_cast<size_t>(kRecentlyClosedShown));
    for (size_t i = 0; i < shown; ++i) {
        const ClosedBrowserTab& entry = closed[i];
        auto* row = new QWidget;
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        auto* text = new QVBoxLayout;
        text->setSpacing(0);
        // A tab without a title is listed by its address.
        const QString title = qs(entry.title.empty() ? entry.url : entry.title);
        auto* titleLabel = new QLabel;
        titleLabel->setTextFormat(Qt::PlainText);
        // Cut to 460 pixels so a long title can't stretch the row. The tooltip carries the
        // address, and the button's accessible description the whole title, which tells the
        // equally named "Reopen" buttons apart.
        titleLabel->setText(fontMetrics().elidedText(title, Qt::ElideRight, 460));
        titleLabel->setToolTip(qs(entry.url));
        text->addWidget(titleLabel);
        text->addWidget(settings_style::secondaryLabel(qs(entry.browser), true));
        rowLayout->addLayout(text, 1);
        auto* reopen = sectionButton(tr("Reopen"), tr("Reopen ") + title);
        // Captures a copy of the entry, not its place in the list: reopening or closing tabs can
        // change the sweeper's list while this button still exists.
        connect(reopen, &QPushButton::clicked, this, [this, entry] { sweeper_.reopen(entry); });
        rowLayout->addWidget(reopen);
        into->addWidget(row);
    }
}

}  // namespace tarnwick
