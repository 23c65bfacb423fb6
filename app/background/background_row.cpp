#include "app/background/background_row.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/dashboard/dashboard_header.h"
#include "app/dashboard/dashboard_style.h"
#include "app/qt_text.h"
#include "core/dashboard/palette.h"
#include "core/jobs/job_list_texts.h"

namespace tarnwick {
namespace {

namespace T = JobListTexts;

// The 7-point running dot: the calm colour while running, faint otherwise.
class JobDot : public QWidget {
public:
    JobDot(bool running, QWidget* parent) : QWidget(parent), running_(running) {
        setFixedSize(9, 9);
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
    bool running_;
};

// A small padlock drawn in the secondary colour (no icon theme is guaranteed on Linux).
QPixmap lockPixmap(const QPalette& palette, qreal ratio) {
    QPixmap pixmap(QSize(9, 11) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = palette.color(QPalette::PlaceholderText);
    p.setPen(QPen(color, 1.2));
    p.drawArc(QRectF(2, 0.8, 5, 6), 0, 180 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(QRectF(1, 4.5, 7, 6), 1, 1);
    return pixmap;
}

QLabel* cell(const std::string& text, int width, Qt::Alignment align, QWidget* parent) {
    auto* label = new QLabel(qs(text), parent);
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

QToolButton* iconButton(QStyle::StandardPixmap icon, const std::string& help, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setAutoRaise(true);
    button->setToolTip(qs(help));
    // Icon-only buttons are named by their help text for screen readers.
    button->setAccessibleName(qs(help));
    return button;
}

}  // namespace

BackgroundRow::BackgroundRow(BackgroundJob job, Facts facts, QWidget* parent)
    : QWidget(parent), job_(std::move(job)), facts_(std::move(facts)) {
    setObjectName(qs("backgroundRow:" + job_.id()));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(8);

    auto* jobColumn = new QVBoxLayout();
    jobColumn->setSpacing(1);
    auto* first = new QHBoxLayout();
    first->setSpacing(5);
    first->addWidget(new JobDot(job_.running(), this));
    auto* label = new ElidingLabel(this);  // a unit's name is from outside: it never widens the row
    label->setFullText(qs(job_.definition.label));
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);  // its width, or less
    label->setObjectName(QStringLiteral("jobLabel"));
    QFont labelFont = label->font();
    labelFont.setPointSizeF(10.5);
    labelFont.setWeight(QFont::Medium);
    label->setFont(labelFont);
    label->setToolTip(qs(T::jobFileHelp(job_)));
    first->addWidget(label);
    if (const std::string lock = T::lockHelp(job_.definition.scope); !lock.empty()) {
        auto* lockLabel = new QLabel(this);
        lockLabel->setPixmap(lockPixmap(palette(), devicePixelRatioF()));
        lockLabel->setToolTip(qs(lock));
        lockLabel->setAccessibleName(qs(lock));
        first->addWidget(lockLabel);
    }
    if (job_.disabled) {
        auto* disabled = new QLabel(tr("disabled"), this);
        secondary(disabled, 8);
        first->addWidget(disabled);
    }
    first->addStretch();
    jobColumn->addLayout(first);
    auto* second = new ElidingLabel(this);
    second->setFullText(qs(T::secondLine(job_)));
    secondary(second, 8.5);
    second->setToolTip(qs(T::commandLine(job_.definition)));
    jobColumn->addWidget(second);
    row->addLayout(jobColumn, 1);

    auto* memory = cell(T::memory(job_), BackgroundColumns::memory, Qt::AlignRight, this);
    memory->setObjectName(QStringLiteral("memory"));
    memory->setToolTip(qs(T::memoryHelp(job_)));
    row->addWidget(memory);
    row->addWidget(cell(T::cpu(job_), BackgroundColumns::cpu, Qt::AlignRight, this));
    auto* zombies = cell(T::zombies(job_), BackgroundColumns::zombies, Qt::AlignRight, this);
    if (job_.zombies.empty()) {
        zombies->setForegroundRole(QPalette::PlaceholderText);
    } else {
        QPalette p = zombies->palette();
        p.setColor(QPalette::WindowText, toQColor(Palette::close, p));
        zombies->setPalette(p);
        zombies->setToolTip(qs(T::zombiesHelp(job_)));
    }
    row->addWidget(zombies);
    auto* restarts = cell(T::restarts(job_), BackgroundColumns::restarts, Qt::AlignRight, this);
    restarts->setToolTip(qs(T::restartsHelp(job_)));
    row->addWidget(restarts);
    auto* lastExit = cell(T::lastExit(job_), BackgroundColumns::lastExit, Qt::AlignLeft, this);
    lastExit->setToolTip(qs(T::lastExit(job_)));
    row->addWidget(lastExit);

    auto* buttons = new QWidget(this);
    buttons->setFixedWidth(BackgroundColumns::buttons);
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(2);
    action_ = new QPushButton(qs(T::actionTitle(job_)), buttons);
    action_->setToolTip(qs(T::actionHelp(job_, facts_.refusal)));
    action_->setEnabled(!facts_.refusal && !facts_.busy);
    connect(action_, &QPushButton::clicked, this, [this] {
        if (job_.loaded) {
            Q_EMIT stopRequested(job_);
        } else {
            Q_EMIT setDisabledRequested(job_, !job_.disabled);
        }
    });
    buttonRow->addWidget(action_);
    reveal_ = iconButton(QStyle::SP_DirIcon, T::revealHelp(), buttons);
    connect(reveal_, &QToolButton::clicked, this, [this] { Q_EMIT revealRequested(job_); });
    buttonRow->addWidget(reveal_);
    const auto logPath = job_.definition.logPath();
    log_ = iconButton(QStyle::SP_FileDialogContentsView,
                      T::logHelp(facts_.logFileExists || !facts_.journal ? logPath : std::nullopt,
                                 facts_.journal),
                      buttons);
    log_->setEnabled(facts_.logFileExists || facts_.journal);
    connect(log_, &QToolButton::clicked, this, [this] { Q_EMIT logRequested(job_); });
    buttonRow->addWidget(log_);
    buttonRow->addStretch();
    row->addWidget(buttons);
}

}  // namespace tarnwick
