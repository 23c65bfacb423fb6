/*
 * Shows one consumer group as a header line with an unfoldable part below it for sessions and
 * processes. The constructor builds the widgets once, and setModel fills them on each update;
 * process lines come separately through showProcesses. The row carries out no action itself:
 * clicks on the header, its buttons or a session's Stop become signals with data from the current
 * model, and the owner answers, for a fold by calling setModel with the new expanded state. Hover,
 * selection and focus are kept apart from the model and meet in paintEvent.
 */
#include "app/dashboard/consumer_row.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "app/dashboard/dashboard_style.h"
#include "app/dashboard/readable_colors.h"
#include "app/platform/accessible_roles.h"
#include "core/actions/ending_texts.h"
#include "core/actions/process_location.h"
#include "core/dashboard/size_format.h"

namespace tarnwick {

// The colour is a plain member that setModel writes, so whoever changes it must also call update()
// for it to show.
class ConsumerRow::Dot : public QWidget {
public:
    explicit Dot(QWidget* parent) : QWidget(parent) { setFixedSize(9, 9); }
    QColor colour;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawRoundedRect(QRectF(0, 0, 9, 9), 2.5, 2.5);
    }
};

// Draws a track of full width and over it a bar for the fraction. As with the dot, changing the
// fraction needs an update() after it.
class ConsumerRow::SizeBar : public QWidget {
public:
    explicit SizeBar(QWidget* parent) : QWidget(parent) { setFixedSize(kBarWidth, 4); }
    double fraction = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(toQColor(Palette::track, palette()));
        p.drawRoundedRect(QRectF(0, 0, kBarWidth, 4), 2, 2);
        // The clamp keeps the bar inside its track: 0.5 fills half of it, 1.3 just the whole. Zero
        // or less leaves the bare track.
        const double w = std::clamp(fraction, 0.0, 1.0) * kBarWidth;
        if (w <= 0) return;
        p.setBrush(secondaryColor(palette()));
        p.drawRoundedRect(QRectF(0, 0, w, 4), 2, 2);
    }
};

namespace {

// An empty hovered set touches nothing; setHovered handles that case before it calls this.
bool touches(const std::vector<std::int32_t>& pids, const PidSet& hovered) {
    for (auto p : pids)
        if (hovered.count(p)) return true;
    return false;
}

QString locateHelp() { return QString::fromStdString(Locate::helpText()); }

}  // namespace

QString ConsumerRow::deleteHelp(const ConsumerGroup& group) {
    if (group.kind == ConsumerKind::keptProfile) return tr("Protected: kept profile in Settings");
    return tr("Delete: end every process of ") + QString::fromStdString(group.displayName) +
           tr(" at once so none can restart the others");
}

ConsumerRow::ConsumerRow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("consumerRow"));
    setAccessibleRole(this, QAccessible::ListItem);
    // The keyboard selects rows (the table moves the focus with the arrow keys).
    setFocusPolicy(Qt::StrongFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    header_ = new QWidget(this);
    auto* line = new QHBoxLayout(header_);
    line->setContentsMargins(kMargin, 7, kMargin, 7);
    line->setSpacing(kSpacing);
    const QColor secondary = secondaryColor(palette());
    chevron_ = iconButton(header_, Symbol::chevronRight, tr("Show processes"), tr("Show processes"),
                          18, secondary);
    chevron_->setFixedSize(kChevronWidth, 18);
    chevron_->setIconSize(QSize(12, 12));
    // The lambdas look up model_ when clicked, not when connected, so they follow later setModel
    // calls without being reconnected.
    connect(chevron_, &QToolButton::clicked, this,
            [this] { Q_EMIT toggleRequested(model_.group.id); });
    line->addWidget(chevron_);
    dot_ = new Dot(header_);
    line->addWidget(dot_);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(1);
    name_ = new ElidingLabel(header_);
    name_->setFont(pointFont(font(), 13, QFont::Medium));
    second_ = new ElidingLabel(header_);
    second_->setFont(pointFont(font(), 11));
    texts->addWidget(name_);
    texts->addWidget(second_);
    line->addLayout(texts, 1);
    bar_ = new SizeBar(header_);
    line->addWidget(bar_);
    size_ = new QLabel(header_);
    size_->setFont(digitsFont(font(), 12));
    size_->setFixedWidth(kSizeLabelWidth);
    size_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(size_);
    locate_ =
        iconButton(header_, Symbol::locate, locateHelp(), tr("Locate"), kIconButton, secondary);
    connect(locate_, &QToolButton::clicked, this,
            [this] { Q_EMIT locateRequested(model_.group.pids); });
    line->addWidget(locate_);
    // Help and name are empty here because both depend on the group; setModel sets them.
    trash_ = iconButton(header_, Symbol::trash, QString(), QString(), kIconButton,
                        toQColor(Palette::close, palette()));
    connect(trash_, &QToolButton::clicked, this,
            [this] { Q_EMIT removeRequested(model_.group, model_.starts); });
    line->addWidget(trash_);
    column->addWidget(header_);

    unfolded_ = new QWidget(this);
    auto* inner = new QVBoxLayout(unfolded_);
    inner->setContentsMargins(36, 0, 8, 8);
    inner->setSpacing(4);
    sessions_ = new QWidget(unfolded_);
    // A layout built with a widget as parent installs itself on it; rebuildSessions gets it back
    // through layout() and relies on its being a QVBoxLayout.
    new QVBoxLayout(sessions_);
    sessions_->layout()->setContentsMargins(0, 0, 0, 0);
    inner->addWidget(sessions_);
    processes_ = new ProcessList(unfolded_);
    inner->addWidget(processes_);
    unfolded_->hide();
    column->addWidget(unfolded_);
}

namespace {

// Below this share of waiting an application's own pressure is noise, not news.
constexpr double kPressureShownPct = 5;

}  // namespace

void ConsumerRow::setModel(const ConsumerRowModel& model, bool expanded) {
    // Compared before the assignment below, which overwrites the old consumers.
    const bool sessionsChanged = model.group.consumers != model_.group.consumers;
    model_ = model;
    const ConsumerGroup& g = model_.group;
    const QString name = QString::fromStdString(g.displayName);
    const QString size = QString::fromStdString(fmtMB(g.mb));
    name_->setFullText(name);
    processes_->setOwnerName(name);
    size_->setText(size);
    dot_->colour = toQColor(model_.colour, palette());
    dot_->update();
    bar_->fraction = model_.barFraction;
    bar_->update();
    QPalette pal = second_->palette();
    // The second line has room for one message, chosen in this order: growth, then memory
    // pressure, then the group's usual tag. With no growth, a pressure of 5 or 12.6 is shown, the
    // latter rounded to 13%, while 4.9 falls through to the tag. The first two use the caution
    // colour, and each branch sets a colour so that none lingers from an earlier model.
    if (model_.growth) {
        second_->setFullText(QString::fromStdString(GrowthTracker::describe(*model_.growth)));
        pal.setColor(QPalette::WindowText, textColor(Palette::caution, pal));
    } else if (const auto waiting = g.memoryPressurePct(); waiting >= kPressureShownPct) {
        // Its own scope's pressure: this application is the one stalling, whatever its size.
        second_->setFullText(
            tr("waiting on memory %1% of the last 10 s").arg(std::lround(waiting)));
        pal.setColor(QPalette::WindowText, textColor(Palette::caution, pal));
    } else {
        second_->setFullText(QString::fromStdString(MemoryMap::tag(g)));
        pal.setColor(QPalette::WindowText, secondaryColor(pal));
    }
    second_->setPalette(pal);
    header_->setAccessibleName(name + QStringLiteral(", ") + size);
    setAccessibleName(name + QStringLiteral(", ") + size);
    setAccessibleDescription(second_->text());

    // A kept profile cannot be deleted from its row: the button is disabled and faded, and its
    // help gives the reason.
    const bool kept = g.kind == ConsumerKind::keptProfile;
    const QString help = deleteHelp(g);
    trash_->setToolTip(help);
    // The row's buttons repeat on every row: each is named with its row.
    trash_->setAccessibleName(kept ? help : tr("Delete %1").arg(name));
    trash_->setAccessibleDescription(help);
    locate_->setAccessibleName(tr("Locate %1").arg(name));
    trash_->setEnabled(!kept);
    auto* fade = qobject_cast<QGraphicsOpacityEffect*>(trash_->graphicsEffect());
    // The effect is touched only when the protection changes. Setting a null effect makes Qt
    // delete the old one, so there is nothing to free here.
    if (kept && !fade) {
        fade = new QGraphicsOpacityEffect(trash_);
        fade->setOpacity(0.3);
        trash_->setGraphicsEffect(fade);
    } else if (!kept && fade) {
        trash_->setGraphicsEffect(nullptr);
    }

    // The icon, the fold's help and the visibility change only when the state flips, not on each
    // model update.
    if (expanded != expanded_) {
        expanded_ = expanded;
        const QString foldHelp = expanded_ ? tr("Hide processes") : tr("Show processes");
        chevron_->setIcon(symbolIcon(expanded_ ? Symbol::chevronDown : Symbol::chevronRight,
                                     secondaryColor(palette())));
        chevron_->setToolTip(foldHelp);
        chevron_->setAccessibleDescription(foldHelp);
        unfolded_->setVisible(expanded_);
        // Folding empties the process list. Opening does not fill it again; the owner has to call
        // showProcesses.
        if (!expanded_) processes_->show({}, {}, {}, {});
    }
    chevron_->setAccessibleName(
        (expanded_ ? tr("Hide processes of %1") : tr("Show processes of %1")).arg(name));
    // A folded row whose consumers are unchanged keeps its session lines; an open one builds them
    // anew on every update.
    if (sessionsChanged || expanded) rebuildSessions();
    update();
}

// Throws away all session lines and creates them again from the model, so no line has to be
// matched to its earlier self.
void ConsumerRow::rebuildSessions() {
    auto* column = static_cast<QVBoxLayout*>(sessions_->layout());
    // takeAt hands over the layout item but does not delete its widget, so the two are disposed of
    // separately.
    while (QLayoutItem* item = column->takeAt(0)) {
        discardLater(item->widget());
        delete item;
    }
    // Only the group with this id lists sessions. For any other the list is empty, which hides the
    // container along with its space in the layout.
    const auto sessions = model_.group.id == "agent_sessions" ? model_.group.sessions()
                                                              : std::vector<EngineConsumer>{};
    sessions_->setVisible(!sessions.empty());
    for (const auto& session : sessions) {
        auto* line = new QWidget(sessions_);
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        auto* name = new ElidingLabel(line);
        name->setFullText(QString::fromStdString(session.name));
        name->setFont(pointFont(font(), 12, QFont::Medium));
        auto* detail = new ElidingLabel(line);
        detail->setFullText(QString::fromStdString(session.detail.value_or("")));
        styleLabel(detail, 11, QFont::Normal, secondaryColor(palette()));
        auto* size = new QLabel(QString::fromStdString(fmtMB(session.mb)), line);
        size->setFont(digitsFont(font(), 11));
        auto* stop = new QPushButton(tr("Stop"), line);
        const QString help =
            QString::fromUtf8(EndingTexts::kStopSessionHelp.data(),
                              static_cast<qsizetype>(EndingTexts::kStopSessionHelp.size()));
        stop->setToolTip(help);
        stop->setAccessibleName(tr("Stop %1").arg(QString::fromStdString(session.name)));
        stop->setAccessibleDescription(help);
        QPalette pal = stop->palette();
        pal.setColor(QPalette::ButtonText, textColor(Palette::close, pal));
        stop->setPalette(pal);
        // The session is captured by value because the loop variable refers into a local vector
        // that is gone by the time of a click. The starts are read from the model at the click.
        connect(stop, &QPushButton::clicked, this,
                [this, session] { Q_EMIT stopRequested(session, model_.starts); });
        row->addWidget(name, 1);
        row->addWidget(detail, 1);
        row->addWidget(size);
        row->addWidget(stop);
        column->addWidget(line);
    }
}

void ConsumerRow::showProcesses(const std::vector<ProcessRow>& rows,
                                const std::vector<ProcessRow>& tabs, const PidSet& protectedPids,
                                const PidSet& keptPids) {
    processes_->show(rows, tabs, protectedPids, keptPids);
}

// Sorts the row into one of three states. For a row with pids 10 and 11, an empty set leaves it
// plain, a set with 11 highlights it, and a set with only 20 dims it to 35%.
void ConsumerRow::setHovered(const PidSet& hovered) {
    const bool lit = hovered.empty() || touches(model_.group.pids, hovered);
    highlighted_ = !hovered.empty() && lit;
    // The effect is created or removed only when dimming changes, so moving between other rows
    // does not replace it each time.
    if (dimmed_ != !lit) {
        dimmed_ = !lit;
        if (dimmed_) {
            auto* effect = new QGraphicsOpacityEffect(this);
            effect->setOpacity(0.35);
            setGraphicsEffect(effect);
        } else {
            setGraphicsEffect(nullptr);
        }
    }
    update();
}

QString ConsumerRow::secondLine() const { return second_->text(); }

void ConsumerRow::mousePressEvent(QMouseEvent* event) {
    // header_ is a direct child, so its geometry and the event position share the row's
    // coordinates. A press in the unfolded part, or with another button, goes to the base class
    // and does not fold the row.
    if (event->button() == Qt::LeftButton && header_->geometry().contains(event->pos())) {
        Q_EMIT toggleRequested(model_.group.id);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

// Selection is shown by paintEvent and also reported to assistive technology; the early return
// avoids reporting a state that has not changed.
void ConsumerRow::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    setAccessibleSelected(this, selected);
    update();
}

QPoint ConsumerRow::menuPoint() const { return QPoint(kNameIndent, header_->geometry().bottom()); }

void ConsumerRow::focusInEvent(QFocusEvent* event) {
    // The focus ring is drawn by paintEvent, so gaining or losing focus needs a repaint.
    update();
    QWidget::focusInEvent(event);
}

void ConsumerRow::focusOutEvent(QFocusEvent* event) {
    update();
    QWidget::focusOutEvent(event);
}

void ConsumerRow::contextMenuEvent(QContextMenuEvent* event) {
    // Over a process line, its own menu (the process list's); elsewhere the row's buttons. From
    // the keyboard the menu opens under the row's name, wherever the pointer is.
    const QPoint at = event->reason() == QContextMenuEvent::Keyboard ? mapToGlobal(menuPoint())
                                                                     : event->globalPos();
    popUpRowMenu(this, at, {chevron_, locate_, trash_});
    // Accepting the event keeps it from travelling on to the parent widget.
    event->accept();
}

void ConsumerRow::enterEvent(QEnterEvent* event) {
    Q_EMIT hovered(model_.group.pids);
    QWidget::enterEvent(event);
}

void ConsumerRow::leaveEvent(QEvent* event) {
    // The empty set ends the hover; a row that receives it in setHovered is neither dimmed nor
    // highlighted.
    Q_EMIT hovered({});
    QWidget::leaveEvent(event);
}

// Paints from the back forward: background, focus ring, separator. Selection takes precedence over
// the hover background, which only an expanded row gets.
void ConsumerRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (selected_) {
        // The selected row in the desktop's selection colour, faint enough to read the row on.
        QColor fill = palette().color(QPalette::Highlight);
        fill.setAlphaF(0.16f);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()), 7, 7);
    } else if (expanded_ && highlighted_) {
        p.setPen(Qt::NoPen);
        p.setBrush(toQColor(Palette::track, palette()));
        p.drawRoundedRect(QRectF(rect()), 7, 7);
    }
    if (hasFocus()) {
        p.setPen(QPen(focusColor(palette()), 2));
        p.setBrush(Qt::NoBrush);
        // A 2 px pen straddles its path by 1 px on each side, so the rectangle is inset by 1 to
        // keep the whole ring inside the row.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 7, 7);
    }
    // The separator belongs to the bottom edge of each row but the last, which has no row below to
    // be parted from.
    if (!model_.last) {
        p.fillRect(QRectF(0, height() - 0.5, width(), 0.5), toQColor(Palette::hairline, palette()));
    }
}

}  // namespace tarnwick
