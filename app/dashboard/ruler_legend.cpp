/*
 * Draws the memory ruler and builds the legend that explains the bar's fills. Ruler::setScale
 * stores the scale, derives the ticks and the spoken description from it, and asks for a repaint;
 * paintEvent then turns megabytes into pixels at the current width. MemoryLegend is put together
 * once in its constructor, each entry pairing a painted swatch with its label inside a row that
 * can fold.
 */
#include "app/dashboard/ruler_legend.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/dashboard/dashboard_style.h"
#include "app/dashboard/patterns.h"
#include "app/dashboard/reflow_row.h"

namespace tarnwick {

namespace {

// One swatch of the legend: a colour, the hatch or the dots in a small rounded square.
class LegendSwatch : public QWidget {
public:
    enum class Fill { colour, hatch, dots };
    // The colour matters for Fill::colour alone; the hatch and the dots are drawn in the palette's
    // primary colour.
    LegendSwatch(Fill fill, DashboardColor colour, QWidget* parent)
        : QWidget(parent), fill_(fill), colour_(colour) {
        setFixedSize(9, 9);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r(0, 0, width(), height());
        QPainterPath clip;
        clip.addRoundedRect(r, 2, 2);
        // The clip rounds the corners of whichever fill follows, so the fills themselves can paint
        // the plain square.
        p.setClipPath(clip);
        switch (fill_) {
            case Fill::colour:
                p.fillRect(r, toQColor(colour_, palette()));
                break;
            case Fill::hatch:
                paintHatch(p, r, primaryColor(palette()));
                break;
            case Fill::dots:
                paintDots(p, r, primaryColor(palette()));
                break;
        }
    }

private:
    Fill fill_;
    DashboardColor colour_;
};

}  // namespace

Ruler::Ruler(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ruler"));
    setFixedHeight(14);
}

void Ruler::setScale(double ramTotalMB, double scaleMB) {
    ramTotalMB_ = ramTotalMB;
    // Kept at 1 or more because paintEvent divides by it; a scale of 0 becomes 1.
    scaleMB_ = scaleMB >= 1 ? scaleMB : 1;
    ticks_ = MemoryScale::ticks(ramTotalMB_, scaleMB_);
    QStringList spoken;
    // The ticks are painted, not child widgets, so a screen reader learns of them through this
    // description.
    for (const auto& t : ticks_) spoken << QString::fromStdString(t.label);
    setAccessibleName(tr("Ruler"));
    setAccessibleDescription(spoken.join(QStringLiteral(", ")) + QStringLiteral("; ") + ramText());
    update();
}

QString Ruler::ramText() const {
    return QString::fromStdString(MemoryScale::ramLabel(ramTotalMB_));
}

void Ruler::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Pixels per megabyte: a 600 px ruler with a scale of 24000 MB gives 0.025, which puts 16000
    // MB at 400 px.
    const double ppm = width() / scaleMB_;
    p.setFont(digitsFont(font(), 11));
    p.setPen(secondaryColor(palette()));
    for (const auto& t : ticks_) {
        // Labels start 4 px left of their position, except at zero, where the shift would cut the
        // text off at the edge.
        const double x = t.mb * ppm - (t.mb > 0 ? 4 : 0);
        p.drawText(QRectF(x, 0, 60, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromStdString(t.label));
    }
    // The RAM label ends at the marker when it would not fit after it.
    const QFont bold = pointFont(font(), 11, QFont::DemiBold);
    p.setFont(bold);
    p.setPen(primaryColor(palette()));
    const QString text = ramText();
    const double textWidth = QFontMetricsF(bold).horizontalAdvance(text);
    double x = ramTotalMB_ * ppm - 4;
    // With x at 560, a text 70 px wide and a 600 px ruler, 630 is past the edge, so the label
    // moves back to 530.
    if (x + textWidth > width()) x = width() - textWidth;
    // On a ruler narrower than the label the start stays at 0, so the text loses its end and not
    // its beginning.
    p.drawText(QRectF(std::max(0.0, x), 0, textWidth + 2, height()),
               Qt::AlignLeft | Qt::AlignVCenter, text);
}

MemoryLegend::MemoryLegend(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("legend"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // One line where it fits, else two or more: each swatch stays with its words.
    auto* row = new ReflowRow(ReflowRow::Fit::minimum, 13, this);
    column->addWidget(row);
    // Swatch and label share one item widget, because the row folds between its widgets and would
    // otherwise part them.
    auto add = [&](LegendSwatch::Fill fill, DashboardColor colour, const QString& text) {
        auto* item = new QWidget(row);
        auto* line = new QHBoxLayout(item);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(5);
        line->addWidget(new LegendSwatch(fill, colour, item), 0, Qt::AlignVCenter);
        auto* label = new QLabel(text, item);
        styleLabel(label, 10, QFont::Normal, secondaryColor(palette()));
        line->addWidget(label);
        row->addWidget(item);
    };
    add(LegendSwatch::Fill::colour, Palette::close, tr("safe to close"));
    add(LegendSwatch::Fill::colour, Palette::caution, tr("your browser"));
    add(LegendSwatch::Fill::hatch, DashboardColor::clear(), QStringLiteral("compressor"));
    add(LegendSwatch::Fill::dots, DashboardColor::clear(), tr("on disk"));
}

}  // namespace tarnwick
