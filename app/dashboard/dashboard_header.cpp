/*
 * Shows the latest engine snapshot as a coloured dot, a headline and a sentence, and passes button
 * clicks on as signals. The constructor builds the row once; after that each snapshot only
 * replaces the colour and the texts. The header refreshes nothing and opens no menu itself, so its
 * owner has to connect the signals. The menu button is left out until showMenuButton() adds it,
 * and requestMenu() depends on that having happened.
 */
#include "app/dashboard/dashboard_header.h"

#include <QCoreApplication>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/dashboard/memory_scale.h"

namespace tarnwick {

class DashboardHeader::Dot : public QWidget {
public:
    explicit Dot(QWidget* parent) : QWidget(parent) { setFixedSize(10, 10); }
    QColor color;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(rect());
    }
};

// The comparison is exact and case-sensitive: "Warn" gives caution, while "warn" or an empty level
// falls through to calm.
DashboardColor headerLevelColor(const std::string& level) {
    if (level == "Critical") return Palette::close;
    if (level == "Warn") return Palette::caution;
    return Palette::calm;
}

QString headerSentence(const EngineSnapshot& s, const PlatformWords& words) {
    return QString::fromStdString(MemoryScale::headerSentence(s, words));
}

// A free function has no tr(), so the translation context is named by hand.
QString refreshHelpText(const PlatformWords& words) {
    return QCoreApplication::translate("DashboardHeader", "Refresh now (") +
           QString::fromStdString(shortcutText(words, "R")) + QStringLiteral(")");
}

QString settingsHelpText(const PlatformWords& words) {
    return QCoreApplication::translate("DashboardHeader", "Settings (") +
           QString::fromStdString(shortcutText(words, ",")) + QStringLiteral(")");
}

DashboardHeader::DashboardHeader(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);

    // The 6 px top margin and the stretch below keep the dot near the top when the texts beside it
    // wrap to more lines.
    auto* dotColumn = new QVBoxLayout();
    dotColumn->setContentsMargins(0, 6, 0, 0);
    dot_ = new Dot(this);
    dotColumn->addWidget(dot_);
    dotColumn->addStretch();
    row->addLayout(dotColumn);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    headline_ = new WrappingLabel(this);
    headline_->setObjectName(QStringLiteral("headline"));
    QFont bold = headline_->font();
    bold.setPointSizeF(bold.pointSizeF() * 1.25);
    bold.setBold(true);
    headline_->setFont(bold);
    sentence_ = new WrappingLabel(this);
    sentence_->setObjectName(QStringLiteral("sentence"));
    sentence_->setForegroundRole(QPalette::PlaceholderText);
    texts->addWidget(headline_);
    texts->addWidget(sentence_);
    // Stretch 1 gives the texts all the spare width, which pushes the buttons to the right edge.
    row->addLayout(texts, 1);

    // The shortcuts the help texts name are the window's (DashboardWindow), so they work on
    // every page.
    auto button = [this, row](Symbol symbol, const QString& name, const QString& help,
                              void (DashboardHeader::*requested)()) {
        // The signal is passed in as a member pointer, so a click is forwarded signal to signal
        // without a slot between.
        auto* b = iconButton(this, symbol, help, name, 30, secondaryColor(palette()));
        connect(b, &QToolButton::clicked, this, requested);
        row->addWidget(b, 0, Qt::AlignTop);
        return b;
    };
    // The shortcuts are the desktop's own, so the help texts name them the desktop's way.
    button(Symbol::refresh, tr("Refresh now"), refreshHelpText(),
           &DashboardHeader::refreshRequested);
    button(Symbol::settings, tr("Settings"), settingsHelpText(),
           &DashboardHeader::settingsRequested);
}

// This overload hides QWidget::show() for callers that hold a DashboardHeader. The colour is
// resolved against the current palette at each call.
void DashboardHeader::show(const EngineSnapshot& snapshot) {
    dot_->color = toQColor(headerLevelColor(snapshot.advice.level), palette());
    // The colour is a plain field, so the dot repaints only when asked to.
    dot_->update();
    headline_->setFullText(QString::fromStdString(snapshot.advice.headline));
    sentence_->setFullText(headerSentence(snapshot));
}

void DashboardHeader::showMenuButton() {
    // A second call must not add a second button.
    if (menuButton_) return;
    menuButton_ = iconButton(this, Symbol::menu, tr("Pellmark menu (F10)"), tr("Pellmark menu"), 30,
                             secondaryColor(palette()));
    connect(menuButton_, &QToolButton::clicked, this, &DashboardHeader::requestMenu);
    // The cast holds because the constructor installs a QHBoxLayout as this widget's layout.
    static_cast<QHBoxLayout*>(layout())->addWidget(menuButton_, 0, Qt::AlignTop);
}

void DashboardHeader::requestMenu() {
    if (menuButton_) {
        // The point (0, height) is the button's bottom left corner, mapped to the screen, so the
        // menu opens directly below it.
        Q_EMIT menuRequested(menuButton_->mapToGlobal(QPoint(0, menuButton_->height())));
    }
}

// Reads back the text as given, not the label's text(), which may hold added break points.
QString DashboardHeader::headline() const { return headline_->fullText(); }
QString DashboardHeader::sentence() const { return sentence_->fullText(); }
QColor DashboardHeader::dotColor() const { return dot_->color; }

}  // namespace tarnwick
