/*
 * Draws one job as a row of figures and buttons and keeps it up to date in place. The constructor
 * builds the child widgets once and ends in showJob, which puts a job and its facts into them;
 * later rebuilds call showJob again on the same row. Clicks carry the stored job out as signals,
 * so the row itself changes nothing about a job. Pixmaps and icons come from static caches shared
 * by the rows, which, like the widgets, belong to the main thread.
 */
#include "app/background/background_row.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/dashboard/dashboard_header.h"
#include "app/dashboard/dashboard_style.h"
#include "app/platform/accessible_roles.h"
#include "app/qt_text.h"
#include "core/dashboard/palette.h"
#include "core/jobs/job_list_texts.h"

namespace tarnwick {
namespace {

namespace T = JobListTexts;

// The 7-point running dot: the calm colour while running, faint otherwise.
class JobDot : public QWidget {
public:
    // The circle is 7 wide inside a 9 by 9 widget, which leaves a margin of 1 on each side for the
    // smoothed edge.
    explicit JobDot(QWidget* parent) : QWidget(parent) { setFixedSize(9, 9); }
    void setRunning(bool running) {
        if (running == running_) return;
        running_ = running;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(running_ ? toQColor(Palette::calm, palette())
                            : toQColor(DashboardColor::label(0.31), palette()));
        p.drawEllipse(QRectF(1, 1, 7, 7));
    }

private:
    bool running_ = false;
};

// A small padlock drawn in the secondary colour (no icon theme is guaranteed on Linux); drawn once
// per colour and scale and shared by every row.
QPixmap lockPixmap(const QPalette& palette, qreal ratio) {
    const QColor color = palette.color(QPalette::PlaceholderText);
    static QHash<QPair<QRgb, int>, QPixmap> drawn;
    // The scale is kept as whole hundredths, so 1.25 gives 125 and the key holds two integers
    // instead of a floating-point number.
    const auto key = qMakePair(color.rgba(), static_cast<int>(ratio * 100));
    if (const auto found = drawn.constFind(key); found != drawn.cend()) return *found;
    QPixmap pixmap(QSize(9, 11) * ratio);
    // From here on the drawing uses 9 by 11 logical units: at a ratio of 2 the pixmap has 18 by 22
    // pixels.
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 1.2));
    // Angles count in sixteenths of a degree, so 180 * 16 is the upper half circle: the shackle
    // above the body.
    p.drawArc(QRectF(2, 0.8, 5, 6), 0, 180 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(QRectF(1, 4.5, 7, 6), 1, 1);
    // The painter has to finish before the pixmap is copied into the cache and returned.
    p.end();
    drawn.insert(key, pixmap);
    return pixmap;
}

// The style's icons, looked up (and decoded) once for all rows.
QIcon sharedIcon(const QStyle* style, QStyle::StandardPixmap which) {
    static QHash<int, QIcon> icons;
    if (const auto found = icons.constFind(which); found != icons.cend()) return *found;
    return *icons.insert(which, style->standardIcon(which));
}

QLabel* cell(int width, Qt::Alignment align, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFixedWidth(width);
    label->setAlignment(align | Qt::AlignVCenter);
    QFont f = label->font();
    f.setStyleHint(QFont::Monospace, QFont::PreferDefault);
    label->setFont(f);
    return label;
}

void secondary(QWidget* widget, qreal pointSize) {
    widget->setForegroundRole(QPalette::PlaceholderText);
    QFont f = widget->font();
    f.setPointSizeF(pointSize);
    widget->setFont(f);
}

QToolButton* iconButton(QStyle::StandardPixmap icon, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(sharedIcon(parent->style(), icon));
    button->setAutoRaise(true);
    return button;
}

// Sets a text only when it changed, so a rescan that changed nothing redraws nothing.
void setText(QLabel* label, const QString& text) {
    if (label->text() != text) label->setText(text);
}

}  // namespace

BackgroundRow::BackgroundRow(BackgroundJob job, Facts facts, QWidget* parent) : QWidget(parent) {
    // The object name is taken from the job's id once, here, so a row should be reused for the
    // same id only, which is how BackgroundView::rebuild picks rows.
    setObjectName(qs("backgroundRow:" + job.id()));
    setAccessibleRole(this, QAccessible::ListItem);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(8);

    auto* jobColumn = new QVBoxLayout();
    jobColumn->setSpacing(1);
    auto* first = new QHBoxLayout();
    first->setSpacing(5);
    // Held as a plain QWidget because JobDot is known in this source file only; showJob casts it
    // back.
    dot_ = new JobDot(this);
    first->addWidget(dot_);
    label_ = new ElidingLabel(this);  // a unit's name is from outside: it never widens the row
    label_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);  // its width, or less
    label_->setObjectName(QStringLiteral("jobLabel"));
    QFont labelFont = label_->font();
    labelFont.setPointSizeF(10.5);
    labelFont.setWeight(QFont::Medium);
    label_->setFont(labelFont);
    first->addWidget(label_);
    lock_ = new QLabel(this);
    lock_->setPixmap(lockPixmap(palette(), devicePixelRatioF()));
    first->addWidget(lock_);
    disabledMark_ = new QLabel(tr("disabled"), this);
    secondary(disabledMark_, 8);
    first->addWidget(disabledMark_);
    first->addStretch();
    jobColumn->addLayout(first);
    second_ = new ElidingLabel(this);
    secondary(second_, 8.5);
    jobColumn->addWidget(second_);
    row->addLayout(jobColumn, 1);

    // These cells follow the header's order and share its widths from BackgroundColumns; a change
    // of order here needs the same change in BackgroundView's constructor.
    memory_ = cell(BackgroundColumns::memory, Qt::AlignRight, this);
    memory_->setObjectName(QStringLiteral("memory"));
    row->addWidget(memory_);
    cpu_ = cell(BackgroundColumns::cpu, Qt::AlignRight, this);
    row->addWidget(cpu_);
    zombies_ = cell(BackgroundColumns::zombies, Qt::AlignRight, this);
    row->addWidget(zombies_);
    restarts_ = cell(BackgroundColumns::restarts, Qt::AlignRight, this);
    row->addWidget(restarts_);
    lastExit_ = cell(BackgroundColumns::lastExit, Qt::AlignLeft, this);
    row->addWidget(lastExit_);

    auto* buttons = new QWidget(this);
    buttons->setFixedWidth(BackgroundColumns::buttons);
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(2);
    action_ = new QPushButton(buttons);
    // The click reads job_ when it happens, so it acts on the facts last shown. A loaded job asks
    // for a stop; otherwise the flag is flipped: a disabled job sends false, an enabled one true.
    connect(action_, &QPushButton::clicked, this, [this] {
        if (job_.loaded) {
            Q_EMIT stopRequested(job_);
        } else {
            Q_EMIT setDisabledRequested(job_, !job_.disabled);
        }
    });
    buttonRow->addWidget(action_);
    reveal_ = iconButton(QStyle::SP_DirIcon, buttons);
    connect(reveal_, &QToolButton::clicked, this, [this] { Q_EMIT revealRequested(job_); });
    buttonRow->addWidget(reveal_);
    log_ = iconButton(QStyle::SP_FileDialogContentsView, buttons);
    connect(log_, &QToolButton::clicked, this, [this] { Q_EMIT logRequested(job_); });
    buttonRow->addWidget(log_);
    buttonRow->addStretch();
    row->addWidget(buttons);

    // Comes last because showJob writes to the widgets made above.
    showJob(std::move(job), std::move(facts));
}

void BackgroundRow::contextMenuEvent(QContextMenuEvent* event) {
    popUpRowMenu(this, event->globalPos(), {action_, reveal_, log_});
    // Accepting the event keeps it from going on to the parent widgets.
    event->accept();
}

void BackgroundRow::showJob(BackgroundJob job, Facts facts) {
    // Runs for a new row and again for each rebuild that keeps it, so whatever an earlier state
    // switched on, such as the lock, the mark or the zombie colour, has to be switched off here
    // too.
    job_ = std::move(job);
    facts_ = std::move(facts);
    const QString name = qs(job_.definition.label);

    static_cast<JobDot*>(dot_)->setRunning(job_.running());
    label_->setFullText(name);
    label_->setToolTip(qs(T::jobFileHelp(job_)));
    const std::string lock = T::lockHelp(job_.definition.scope);
    lock_->setToolTip(qs(lock));
    lock_->setAccessibleName(qs(lock));
    lock_->setVisible(!lock.empty());
    disabledMark_->setVisible(job_.disabled);
    second_->setFullText(qs(T::secondLine(job_)));
    second_->setToolTip(qs(T::commandLine(job_.definition)));

    setText(memory_, qs(T::memory(job_)));
    memory_->setToolTip(qs(T::memoryHelp(job_)));
    setText(cpu_, qs(T::cpu(job_)));
    setText(zombies_, qs(T::zombies(job_)));
    // Starts from the row's own palette, not the cell's, so the zombie colour is gone once the
    // zombies are.
    QPalette zombiesPalette = palette();
    if (job_.zombies.empty()) {
        zombies_->setForegroundRole(QPalette::PlaceholderText);
        zombies_->setToolTip(QString());
    } else {
        zombiesPalette.setColor(QPalette::WindowText, textColor(Palette::close, zombiesPalette));
        zombies_->setForegroundRole(QPalette::WindowText);
        zombies_->setToolTip(qs(T::zombiesHelp(job_)));
    }
    zombies_->setPalette(zombiesPalette);
    setText(restarts_, qs(T::restarts(job_)));
    restarts_->setToolTip(qs(T::restartsHelp(job_)));
    setText(lastExit_, qs(T::lastExit(job_)));
    // The cell has a fixed width, so the tip holds the whole text when it does not fit.
    lastExit_->setToolTip(qs(T::lastExit(job_)));
    // Each figure is spoken with its column's header, and the row as a list item named by its
    // job, with its figures as the description.
    const std::pair<QLabel*, QString> cells[] = {{memory_, tr("Memory")},
                                                 {cpu_, tr("CPU")},
                                                 {zombies_, tr("Zombies")},
                                                 {restarts_, tr("Restarts")},
                                                 {lastExit_, tr("Last exit")}};
    QStringList spoken;
    for (const auto& [cell, header] : cells) {
        // Reads the texts set above, so this loop has to stay after them.
        cell->setAccessibleName(header + QStringLiteral(": ") + cell->text());
        spoken << cell->accessibleName();
    }
    setAccessibleName(name);
    setAccessibleDescription(spoken.join(QStringLiteral(", ")));

    // The row's buttons repeat on every row: each is named with its job.
    const QString title = qs(T::actionTitle(job_));
    if (action_->text() != title) action_->setText(title);
    action_->setAccessibleName(QStringLiteral("%1 %2").arg(title, name));
    action_->setToolTip(qs(T::actionHelp(job_, facts_.refusal)));
    action_->setAccessibleDescription(action_->toolTip());
    // Busy holds the button until the running stop or change has reported back, so a second click
    // cannot start another.
    action_->setEnabled(!facts_.refusal && !facts_.busy);
    const QString reveal = qs(T::revealHelp());
    reveal_->setToolTip(reveal);
    reveal_->setAccessibleName(tr("Reveal %1").arg(name));
    reveal_->setAccessibleDescription(reveal);
    // The path is passed when its file exists or when there is no journal to offer. With the file
    // missing and a journal at hand the path is withheld, so the help is built for the journal
    // alone.
    const QString log = qs(T::logHelp(
        facts_.logFileExists || !facts_.journal ? job_.definition.logPath() : std::nullopt,
        facts_.journal));
    log_->setToolTip(log);
    log_->setAccessibleName(tr("Log of %1").arg(name));
    log_->setAccessibleDescription(log);
    // The same choice as in BackgroundPage::openLog, which does nothing when there is neither a
    // file nor a journal.
    log_->setEnabled(facts_.logFileExists || facts_.journal);
}

}  // namespace tarnwick
