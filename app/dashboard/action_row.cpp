/*
 * Builds one row of the panel in its constructor and afterwards changes only its fold and its
 * highlight. The group decides which button the row gets, and the fold's click is the one press
 * handled here; a closing button is left for the owner to connect through button(). Hovering works
 * in both directions by process id: the row emits its own set when the pointer enters and an empty
 * one when it leaves, and setHovered lights it when a set it is given shares a pid with its own.
 */
#include "app/dashboard/action_row.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/dashboard/dashboard_style.h"
#include "core/dashboard/size_format.h"

namespace tarnwick {

ActionRow::ActionRow(EngineAction action, std::optional<EngineConsumer> target, ActionGroup group,
                     QWidget* parent)
    : QWidget(parent), action_(std::move(action)), group_(group) {
    setObjectName(QStringLiteral("actionRow"));
    // From here on the code reads action_, because the parameter has already been moved from.
    const auto pids = hoverPids(action_, target);
    hoverPids_ = PidSet(pids.begin(), pids.end());
    const ActionCopy copy(action_, target);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(4);
    auto* line = new QHBoxLayout();
    line->setSpacing(8);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(1);
    auto* title = new ElidingLabel(this);
    title->setFullText(QString::fromStdString(copy.title));
    title_ = title;
    title_->setFont(pointFont(font(), 13, QFont::Medium));
    texts->addWidget(title_);
    auto* subtitle = new ElidingLabel(this);
    subtitle->setFullText(QString::fromStdString(copy.subtitle.value_or("")));
    subtitle_ = subtitle;
    styleLabel(subtitle_, 11, QFont::Normal, secondaryColor(palette()));
    // The label exists even without a subtitle, but hidden, so it takes no space and subtitle()
    // can tell that there is none.
    subtitle_->setVisible(copy.subtitle.has_value());
    texts->addWidget(subtitle_);
    line->addLayout(texts, 1);
    auto* size =
        new QLabel(QString::fromStdString(fmtMB(static_cast<double>(action_.reclaim_mb))), this);
    size->setFont(digitsFont(font(), 12));
    QPalette sizePalette = size->palette();
    sizePalette.setColor(QPalette::WindowText, secondaryColor(sizePalette));
    size->setPalette(sizePalette);
    line->addWidget(size);

    const QString spoken = title_->text();
    switch (group_) {
        case ActionGroup::safe:
        case ActionGroup::yourCall: {
            // Both closing groups share this branch; they differ in the button's text and in the
            // red styling, which only the safe one gets.
            const bool safe = group_ == ActionGroup::safe;
            auto* b = new QPushButton(safe ? tr("Close") : tr("Quit\u2026"), this);
            b->setFixedWidth(62);
            // Named with its row: the panel lists several.
            b->setAccessibleName(b->text() + QLatin1Char(' ') + spoken);
            b->setAccessibleDescription(spoken);
            if (safe) {
                // White on red, dark enough to read; a ring in the text colour shows focus.
                const QColor fill =
                    Readable::fillUnder(Qt::white, toQColor(Palette::close, palette()));
                QPalette pal = b->palette();
                pal.setColor(QPalette::Button, fill);
                pal.setColor(QPalette::ButtonText, Qt::white);
                b->setPalette(pal);
                b->setAutoFillBackground(true);
                // The 2 px border is there in every state, in the fill colour at rest, so gaining
                // focus changes its colour without moving the text.
                b->setStyleSheet(
                    QStringLiteral(
                        "QPushButton { background: %1; color: white; border: 2px solid %1;"
                        " border-radius: 5px; padding: 1px 4px; font-weight: 600; }"
                        "QPushButton:pressed { background: %2; border-color: %2; }"
                        "QPushButton:focus { border-color: %3; }")
                        .arg(fill.name(), fill.darker(120).name(), focusColor(palette()).name()));
            }
            button_ = b;
            line->addWidget(b);
            break;
        }
        case ActionGroup::byHand: {
            // The frame is as wide as a Close or Quit button, so the sizes line up across rows of
            // every group. The 40 px fold button sits in the middle of its 62 px, with 11 px on
            // each side.
            auto* frame = new QWidget(this);
            frame->setFixedWidth(62);
            auto* inFrame = new QHBoxLayout(frame);
            inFrame->setContentsMargins(0, 0, 0, 0);
            auto* b = iconButton(frame, Symbol::chevronDown, tr("How to do it"),
                                 tr("How to do it") + QStringLiteral(": ") + spoken, 22,
                                 secondaryColor(palette()));
            b->setFixedWidth(40);
            b->setAccessibleDescription(spoken);
            connect(b, &QToolButton::clicked, this, [this] { setOpen(!open_); });
            inFrame->addWidget(b, 0, Qt::AlignCenter);
            button_ = b;
            line->addWidget(frame);
            break;
        }
    }
    column->addLayout(line);
    auto* detail = new WrappingLabel(this);
    detail->setFullText(QString::fromStdString(action_.detail.value_or("")));
    detail_ = detail;
    styleLabel(detail_, 11, QFont::Normal, secondaryColor(palette()));
    detail_->hide();
    column->addWidget(detail_);
    setAccessibleName(spoken);
}

void ActionRow::setOpen(bool open) {
    open_ = open;
    // Only the fold is a QToolButton. For a Close or Quit button the cast gives null, and its text
    // and names stay as they were built.
    if (auto* b = qobject_cast<QToolButton*>(button_)) {
        b->setIcon(
            symbolIcon(open_ ? Symbol::chevronUp : Symbol::chevronDown, secondaryColor(palette())));
        // The help follows the state: what pressing it does now.
        const QString help = open_ ? tr("Hide how to do it") : tr("How to do it");
        b->setToolTip(help);
        b->setAccessibleName(help + QStringLiteral(": ") + title_->text());
    }
    // An action without detail text has nothing to unfold, so its label stays hidden in either
    // state.
    detail_->setVisible(open_ && action_.detail.has_value());
}

// An empty set matches no pid, so passing one clears the highlight. The first shared pid settles
// the answer.
void ActionRow::setHovered(const PidSet& hovered) {
    bool lit = false;
    for (auto pid : hoverPids_) {
        if (hovered.count(pid)) {
            lit = true;
            break;
        }
    }
    // Repaint only when the state flips; hover changes that concern other rows cost nothing here.
    if (lit == highlighted_) return;
    highlighted_ = lit;
    update();
}

QString ActionRow::title() const { return title_->text(); }
QString ActionRow::subtitle() const {
    // isVisibleTo asks whether the label would show if the row did, so the answer is also right
    // before the row is on screen.
    return subtitle_->isVisibleTo(this) ? subtitle_->text() : QString();
}

void ActionRow::enterEvent(QEnterEvent* event) {
    Q_EMIT hovered(hoverPids_);
    QWidget::enterEvent(event);
}

void ActionRow::leaveEvent(QEvent* event) {
    // The empty set tells listeners that no process is pointed at any more.
    Q_EMIT hovered({});
    QWidget::leaveEvent(event);
}

// Draws only the highlight's rounded background. Child widgets paint after their parent, so the
// texts and the button stay on top of it.
void ActionRow::paintEvent(QPaintEvent*) {
    if (!highlighted_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(toQColor(Palette::track, palette()));
    p.drawRoundedRect(QRectF(rect()), 7, 7);
}

}  // namespace tarnwick
