/*
 * Fills a QMenu for one of three states: a full snapshot, still loading, or no answer from the
 * engine. Each fill function appends items in display order through two helpers: one for
 * information lines, which are wrapped, styled and tagged with kInfoStyleProperty, and one for
 * commands, which are wired to a handler. A last pass finds the tagged lines and makes them open
 * the dashboard, so it has to come after everything else. Handlers are copied into the
 * connections, so the caller's MenuHandlers need not outlive the call, and an empty one makes its
 * item do nothing.
 */
#include "app/tray/menu_builder.h"

#include <QCoreApplication>
#include "app/qt_text.h"

#include <QFontMetrics>
#include <QKeySequence>
#include <QLocale>
#include <algorithm>

#include "app/clock.h"
#include "app/settings/user_defaults.h"
#include "core/common/text_pieces.h"
#include "core/dashboard/size_format.h"

namespace tarnwick {

namespace {

QFont fontFor(const QMenu& menu, InfoStyle style) {
    QFont font = menu.font();
    if (style == InfoStyle::bold) font.setBold(true);
    // Only a font sized in points is scaled, for example from 10 to 8.5. A font sized in pixels
    // reports -1 here, and scaling that would give an invalid size, so such a font keeps its full
    // size.
    if (style == InfoStyle::secondary && font.pointSizeF() > 0) {
        font.setPointSizeF(font.pointSizeF() * 0.85);
    }
    return font;
}

// Greedy word wrap at `width` pixels; a word wider than a line is cut where it must be.
QStringList wrap(const QString& text, const QFontMetrics& metrics, int width) {
    QStringList lines;
    QString line;
    // Empty text gives one empty word and so one empty line: the result is never an empty list,
    // and addInfo adds at least one item for each call.
    for (const QString& word : text.split(QLatin1Char(' '))) {
        const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (metrics.horizontalAdvance(candidate) <= width) {
            line = candidate;
            continue;
        }
        if (!line.isEmpty()) lines << line;
        line = word;
        // A word reaching this point starts a fresh line and may still be too wide. Each round
        // cuts off the longest prefix that fits, or one character if none does, so the remainder
        // always shrinks and the loop ends. What is left stays in `line`, and the next word may
        // join it.
        while (line.size() > 1 && metrics.horizontalAdvance(line) > width) {
            int cut = line.size() - 1;
            while (cut > 1 && metrics.horizontalAdvance(line.left(cut)) > width) --cut;
            lines << line.left(cut);
            line = line.mid(cut);
        }
    }
    lines << line;
    return lines;
}

// An information line longer than this is cut: wrapping costs grow with the square of the length,
// and a menu line is not the place to read a whole engine message.
constexpr qsizetype kInfoTextLimit = 400;

void addInfo(QMenu& menu, const QString& text, InfoStyle style = InfoStyle::plain) {
    const QFont font = fontFor(menu, style);
    // The ellipsis counts towards the limit: 450 characters become 399 and the ellipsis, 400 in
    // all, while a text of exactly 400 stays whole.
    const QString shown =
        text.size() > kInfoTextLimit ? text.left(kInfoTextLimit - 1) + QChar(0x2026) : text;
    const QStringList lines = wrap(shown, QFontMetrics(font), kInfoWrapWidth);
    for (int i = 0; i < lines.size(); ++i) {
        QAction* item = menu.addAction(lines[i]);
        item->setFont(font);
        item->setProperty(kInfoStyleProperty, static_cast<int>(style));
        if (i > 0) item->setProperty(kInfoContinuationProperty, true);
    }
}

QAction* addCommand(QMenu& menu, const QString& title, const std::function<void()>& handler,
                    const QKeySequence& shortcut = {}) {
    QAction* item = menu.addAction(title);
    item->setShortcut(shortcut);
    item->setShortcutVisibleInContextMenu(true);
    // The item is also the connection's context, so the connection and its copy of the handler go
    // when the item does.
    QObject::connect(item, &QAction::triggered, item, [handler] {
        if (handler) handler();
    });
    return item;
}

// Information lines are enabled items that open the dashboard, where the figures are told in
// full: a tray host draws a disabled item greyed out, which is hard to read.
void openDashboardFromInformation(QMenu& menu, const MenuHandlers& h) {
    // Covers only the items already in this menu, not those of submenus. Run twice on one menu, it
    // would connect each information line twice and call the handler twice per click, which is one
    // reason a fill needs an empty menu.
    for (QAction* item : menu.actions()) {
        if (!item->property(kInfoStyleProperty).isValid()) continue;
        QObject::connect(item, &QAction::triggered, item, [open = h.openDashboard] {
            if (open) open();
        });
    }
}

void addOpenDashboard(QMenu& menu, const MenuHandlers& h) {
    addCommand(menu, QCoreApplication::translate("MenuBuilder", "Open Dashboard\u2026"),
               h.openDashboard, QKeySequence(Qt::CTRL | Qt::Key_D));
}

void addSettings(QMenu& menu, const MenuHandlers& h) {
    addCommand(menu, QCoreApplication::translate("MenuBuilder", "Settings\u2026"), h.openSettings,
               QKeySequence(Qt::CTRL | Qt::Key_Comma));
}

void addRefresh(QMenu& menu, const MenuHandlers& h) {
    addCommand(menu, QCoreApplication::translate("MenuBuilder", "Refresh now"), h.refresh,
               QKeySequence(Qt::CTRL | Qt::Key_R));
}

void addAbout(QMenu& menu, const MenuHandlers& h) {
    addCommand(menu, QCoreApplication::translate("MenuBuilder", "About Pellmark"), h.showAbout);
}

void addQuit(QMenu& menu, const MenuHandlers& h) {
    addCommand(menu, QCoreApplication::translate("MenuBuilder", "Quit Pellmark"), h.quit,
               QKeySequence(Qt::CTRL | Qt::Key_Q));
}

// Works out the pause once and uses it for both titles: the submenu's own and that of the entry
// which toggles the pause. While a pause runs, both read "Paused until" with its time, and the
// check mark stays on the stored mode.
void addAutopilot(QMenu& menu, const MenuState& state, const MenuHandlers& h) {
    const auto pause = activePause(state);
    const QString entryTitle = pause ? pausedUntilTitle(*pause)
                                     : QCoreApplication::translate("MenuBuilder", "Autopilot: ") +
                                           QString::fromUtf8(title(state.autopilotMode));
    QMenu* sub = menu.addMenu(entryTitle);
    for (AutopilotMode mode : kAllAutopilotModes) {
        QAction* item = addCommand(*sub, QString::fromUtf8(title(mode)), [h, mode] {
            if (h.selectAutopilotMode) h.selectAutopilotMode(mode);
        });
        item->setData(QString::fromUtf8(storedText(mode)));
        item->setCheckable(true);
        item->setChecked(mode == state.autopilotMode);
    }
    if (state.autopilotMode != AutopilotMode::off) {
        sub->addSeparator();
        addCommand(
            *sub,
            pause ? entryTitle : QCoreApplication::translate("MenuBuilder", "Pause for 1 hour"),
            h.toggleAutopilotPause);
    }
}

// The sizes arrive in MB and are divided by 1024: 12288 of 16384 MB with 12.5% swap gives "RAM
// 12.0/16.0 GB · Swap 12.5%". The pressure part is added only when the snapshot has that figure.
QString ramLine(const EngineSnapshot& s) {
    QString line = QString::asprintf("RAM %.1f/%.1f GB \u00B7 Swap %.1f%%", s.ram_used_mb / 1024.0,
                                     s.ram_total_mb / 1024.0, s.swap_pct);
    if (s.pressure_free_pct) {
        line += QString::asprintf(" \u00B7 Pressure free %lld%%",
                                  static_cast<long long>(*s.pressure_free_pct));
    }
    return line;
}

// Up to kMenuListLimit lines of `lines`, each made by `line`, then "and N more".
template <typename Line>
void addBoundedList(QMenu& menu, const std::vector<std::string>& lines, InfoStyle style,
                    Line line) {
    // The limit counts entries, not menu items, as one entry may wrap onto several. With 53 lines,
    // 50 are shown and the last line reads "and 3 more"; with exactly 50 there is no such line.
    const std::size_t shown = std::min(lines.size(), kMenuListLimit);
    for (std::size_t i = 0; i < shown; ++i) addInfo(menu, line(qs(lines[i])), style);
    if (lines.size() > shown) addInfo(menu, andMoreLine(lines.size() - shown), style);
}

bool isGuide(const EngineAction& a) { return !a.endsProcesses(); }

// Guides come first and closable actions after them, each group in the snapshot's order and with
// its own limit. Adds nothing, not even the separator, when there are no actions.
void addActions(QMenu& menu, const EngineSnapshot& snapshot, const MenuHandlers& h) {
    const std::vector<EngineAction>& actions = snapshot.advice.actions;
    if (actions.empty()) return;
    menu.addSeparator();
    addInfo(menu, QCoreApplication::translate("MenuBuilder", "What to do:"), InfoStyle::bold);
    std::size_t guides = 0;
    std::size_t closables = 0;
    // Counted before anything is listed: the loops below stop at the limit and could not tell how
    // many entries remain, and the second heading depends on both kinds being there.
    for (const auto& a : actions) {
        if (isGuide(a)) {
            ++guides;
        } else {
            ++closables;
        }
    }
    const bool anyGuide = guides > 0;
    const bool anyClosable = closables > 0;
    std::size_t shownGuides = 0;
    for (const auto& a : actions) {
        if (isGuide(a)) {
            if (shownGuides++ == kMenuListLimit) break;
            addInfo(menu, qs(a.label));
            if (a.detail) {
                std::vector<std::string> lines;
                for (auto line : splitLines(*a.detail)) {
                    // Blank lines are dropped before counting, so they neither use up the limit
                    // nor show as empty menu items.
                    if (!line.empty()) lines.emplace_back(line);
                }
                addBoundedList(menu, lines, InfoStyle::secondary,
                               [](const QString& line) { return line; });
            }
        }
    }
    if (guides > kMenuListLimit) addInfo(menu, andMoreLine(guides - kMenuListLimit));
    if (anyGuide && anyClosable) {
        menu.addSeparator();
        addInfo(menu, QCoreApplication::translate("MenuBuilder", "Quit to free memory:"),
                InfoStyle::bold);
    }
    std::size_t shownClosables = 0;
    for (const auto& a : actions) {
        if (isGuide(a)) continue;
        if (shownClosables++ == kMenuListLimit) break;
        // The label names what it closes, from outside: a long one is shortened in the middle
        // (its whole text is the entry's data and starts its help) so the menu keeps its width.
        const QString title =
            QFontMetrics(menu.font()).elidedText(qs(a.label), Qt::ElideMiddle, kInfoWrapWidth);
        QAction* item = addCommand(menu, title, [h, offer = OfferedAction::from(a, snapshot)] {
            if (h.actionClicked) h.actionClicked(offer);
        });
        item->setData(qs(a.label));
        item->setToolTip(closableToolTip(a));
        if (a.detail) {
            // Falls back to the whole detail when every line is blank. Only a text under 120
            // characters is shown; the item's help holds the full detail either way.
            std::string firstLine = *a.detail;
            for (auto line : splitLines(*a.detail)) {
                if (!line.empty()) {
                    firstLine = std::string(line);
                    break;
                }
            }
            const QString text = qs(firstLine);
            if (text.size() < 120) addInfo(menu, text, InfoStyle::secondary);
        }
    }
    if (closables > kMenuListLimit) addInfo(menu, andMoreLine(closables - kMenuListLimit));
}

std::unique_ptr<QMenu> newMenu() {
    auto menu = std::make_unique<QMenu>();
    menu->setToolTipsVisible(true);
    return menu;
}

}  // namespace

std::optional<WallTime> activePause(const MenuState& state) {
    if (state.autopilotMode == AutopilotMode::off || !state.autopilotPausedUntil)
        return std::nullopt;
    // A pause that ends exactly now is over, as the comparison includes equality. `now` comes from
    // the state and not from the clock, so the titles and the toggle entry are built for the same
    // moment.
    if (*state.autopilotPausedUntil <= state.now) return std::nullopt;
    return state.autopilotPausedUntil;
}

QString andMoreLine(std::size_t hidden) {
    return QCoreApplication::translate("MenuBuilder", "and %1 more")
        .arg(static_cast<qulonglong>(hidden));
}

QString pausedUntilTitle(WallTime until) {
    const QTime time = toQDateTime(until).toLocalTime().time();
    return QCoreApplication::translate("MenuBuilder", "Paused until ") +
           QLocale().toString(time, QLocale::ShortFormat);
}

QString closableToolTip(const EngineAction& a) {
    QString tip;
    if (a.detail) tip = qs(*a.detail) + QStringLiteral("\n\n");
    const auto count = a.pids.size();
    // The arguments are filled in before the sentence is joined to the detail, so a "%1" in the
    // detail's own text stays as it is. One pid gives "1 process", while 0 or 3 give "processes".
    tip += QStringLiteral(
               "Opens a confirmation in the dashboard. Quits %1 process%2 and frees ~%3 MB "
               "only when you choose Close or Force quit.")
               .arg(count)
               .arg(count == 1 ? QString() : QStringLiteral("es"))
               .arg(a.reclaim_mb);
    return tip;
}

void fillFullMenu(QMenu& menu, const EngineSnapshot& s, const MenuState& state,
                  const MenuHandlers& h) {
    addOpenDashboard(menu, h);
    addAutopilot(menu, state, h);
    menu.addSeparator();
    addInfo(menu, qs(s.advice.headline), InfoStyle::bold);
    if (state.stallsCaught >= 1) {
        const char* line = state.stallsCaught == 1 ? "This week: %1 stall caught, %2 freed"
                                                   : "This week: %1 stalls caught, %2 freed";
        addInfo(menu,
                QCoreApplication::translate("MenuBuilder", line)
                    .arg(state.stallsCaught)
                    .arg(qs(fmtMB(state.measuredFreedMB))),
                InfoStyle::secondary);
    }
    addInfo(menu, ramLine(s));
    // Each optional section brings its own separator, so an empty one leaves no double separator
    // or lone heading behind.
    if (!s.advice.reasons.empty()) {
        menu.addSeparator();
        addBoundedList(menu, s.advice.reasons, InfoStyle::plain,
                       [](const QString& r) { return QStringLiteral("\u2022 ") + r; });
    }
    if (s.advice.breakdown && !s.advice.breakdown->empty()) {
        menu.addSeparator();
        addInfo(menu, QCoreApplication::translate("MenuBuilder", "What's using memory:"),
                InfoStyle::bold);
        addBoundedList(menu, *s.advice.breakdown, InfoStyle::secondary,
                       [](const QString& line) { return QStringLiteral("\u00B7 ") + line; });
    }
    addActions(menu, s, h);
    menu.addSeparator();
    addRefresh(menu, h);
    addSettings(menu, h);
    // A check item, so the state is drawn and spoken as a state, not read out as a glyph.
    QAction* launch = addCommand(
        menu, QCoreApplication::translate("MenuBuilder", "Launch at Login"), h.toggleLaunchAtLogin);
    // Qt flips the mark itself on a click, and the handler is called without the new value; the
    // next fill sets the mark from the state again.
    launch->setCheckable(true);
    launch->setChecked(state.launchAtLogin);
    addCommand(menu, QCoreApplication::translate("MenuBuilder", "Open project on GitHub"),
               h.openProjectPage);
    menu.addSeparator();
    addAbout(menu, h);
    QAction* updater = addCommand(menu, state.updaterTitle, h.checkForUpdates);
    updater->setEnabled(state.updaterEnabled);
    addInfo(menu, QStringLiteral("Pellmark ") + state.version, InfoStyle::secondary);
    addQuit(menu, h);
    // Has to stay last: information lines added after it would do nothing when chosen.
    openDashboardFromInformation(menu, h);
}

// Needs no snapshot, and unlike the other two menus it offers no refresh command.
void fillLoadingMenu(QMenu& menu, const MenuState& state, const MenuHandlers& h) {
    addOpenDashboard(menu, h);
    addAutopilot(menu, state, h);
    menu.addSeparator();
    addInfo(menu, QCoreApplication::translate("MenuBuilder", "Loading\u2026"));
    menu.addSeparator();
    addSettings(menu, h);
    addAbout(menu, h);
    addQuit(menu, h);
    openDashboardFromInformation(menu, h);
}

void fillMissingMenu(QMenu& menu, const QString& reason, const MenuState& state,
                     const MenuHandlers& h, bool timedOut) {
    addOpenDashboard(menu, h);
    addAutopilot(menu, state, h);
    menu.addSeparator();
    addInfo(menu,
            timedOut ? QCoreApplication::translate("MenuBuilder",
                                                   "tarnwick engine did not answer in time")
                     : QCoreApplication::translate("MenuBuilder", "tarnwick engine not found"),
            InfoStyle::bold);
    // The reason may be an engine's whole error output; a menu line holds it on one line.
    addInfo(menu, reason.simplified());
    menu.addSeparator();
    addRefresh(menu, h);
    menu.addSeparator();
    addSettings(menu, h);
    addAbout(menu, h);
    menu.addSeparator();
    addQuit(menu, h);
    openDashboardFromInformation(menu, h);
}

// The caller owns the menu, and the menu owns its items and the autopilot submenu, so destroying
// it removes them together with their connections.
std::unique_ptr<QMenu> buildFullMenu(const EngineSnapshot& s, const MenuState& state,
                                     const MenuHandlers& h) {
    auto menu = newMenu();
    fillFullMenu(*menu, s, state, h);
    return menu;
}

std::unique_ptr<QMenu> buildLoadingMenu(const MenuState& state, const MenuHandlers& h) {
    auto menu = newMenu();
    fillLoadingMenu(*menu, state, h);
    return menu;
}

std::unique_ptr<QMenu> buildMissingMenu(const QString& reason, const MenuState& state,
                                        const MenuHandlers& h) {
    auto menu = newMenu();
    fillMissingMenu(*menu, reason, state, h);
    return menu;
}

}  // namespace tarnwick
