#include "app/tray/status_icon.h"

#include <QFont>
#include <QFontMetricsF>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace tarnwick {

namespace {

const QColor kRed(255, 59, 48);
const QColor kOrange(255, 149, 0);
const QColor kGreen(52, 199, 89);
const QColor kNeutral(142, 142, 147);

// The largest bold font, in whole pixels, whose ink for `text` fits `width` x `height`.
QFont fittedFont(const QString& text, qreal width, qreal height) {
    QFont font;
    font.setBold(true);
    int px = std::max(1, static_cast<int>(height * 1.6));
    font.setPixelSize(px);
    while (px > 4) {
        const QRectF ink = QFontMetricsF(font).tightBoundingRect(text);
        if (ink.width() <= width && ink.height() <= height) break;
        font.setPixelSize(--px);
    }
    return font;
}

// Draws `text` with its ink centred in `box`, as large as the box allows: measured by the glyphs
// themselves rather than the line height, so a 22-pixel icon still carries a readable figure.
void drawFitted(QPainter& p, const QString& text, const QRectF& box) {
    const QFont font = fittedFont(text, box.width(), box.height());
    p.setFont(font);
    const QRectF ink = QFontMetricsF(font).tightBoundingRect(text);
    p.drawText(QPointF(box.center().x() - ink.center().x(), box.center().y() - ink.center().y()),
               text);
}

void drawDot(QPainter& p, const StatusLook& look, qreal size) {
    p.setPen(Qt::NoPen);
    p.setBrush(look.dot);
    if (look.text.isEmpty()) {
        // Icon only: a plain dot with some air around it, like the glyph alone in a menu bar.
        const qreal d = size * 0.62;
        p.drawEllipse(QRectF((size - d) / 2, (size - d) / 2, d, d));
        return;
    }
    // With a figure the mark is a rounded badge in the level colour, so the figure gets the
    // whole square: a round dot leaves "1.6 GB" a few pixels high at 22 px.
    const qreal radius = size * 0.22;
    p.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), radius, radius);
    // Dark text on the light orange and green, white on red: each stays readable.
    p.setPen(look.dot == kRed ? QColor(Qt::white) : QColor(20, 20, 20));
    const qreal margin = size * 0.07;
    const qreal width = size - 2 * margin;
    // The number large on top and its unit below ("1.6" over "GB", "69" over "%"): side by side
    // they would share the width and each be half as high.
    QString number = look.text;
    QString unit;
    if (const qsizetype space = look.text.indexOf(QLatin1Char(' ')); space >= 0) {
        number = look.text.left(space);
        unit = look.text.mid(space + 1);
    } else if (look.text.size() > 1 && look.text.endsWith(QLatin1Char('%'))) {
        number = look.text.chopped(1);
        unit = QStringLiteral("%");
    }
    if (unit.isEmpty()) {
        drawFitted(p, number, QRectF(margin, size * 0.2, width, size * 0.6));
        return;
    }
    drawFitted(p, number, QRectF(margin, size * 0.1, width, size * 0.44));
    drawFitted(p, unit, QRectF(margin, size * 0.62, width, size * 0.28));
}

// The grey warning mark over "n/a": the figure the item cannot show, said as plainly as the
// title of other platforms says it.
void drawWarning(QPainter& p, qreal size) {
    const qreal top = size * 0.04;
    const qreal bottom = size * 0.52;
    const qreal half = (bottom - top) * 0.6;
    QPainterPath triangle;
    triangle.moveTo(size / 2, top);
    triangle.lineTo(size / 2 + half, bottom);
    triangle.lineTo(size / 2 - half, bottom);
    triangle.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(kNeutral);
    p.drawPath(triangle);
    p.setBrush(Qt::white);
    const qreal w = std::max(1.0, size * 0.07);
    const qreal h = bottom - top;
    p.drawRect(QRectF(size / 2 - w / 2, top + h * 0.35, w, h * 0.3));
    p.drawRect(QRectF(size / 2 - w / 2, top + h * 0.75, w, w));
    p.setPen(kNeutral);
    drawFitted(p, QStringLiteral("n/a"), QRectF(0, size * 0.6, size, size * 0.38));
}

void drawLoading(QPainter& p, qreal size) {
    p.setPen(QPen(kNeutral, std::max(1.0, size / 12)));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(size * 0.1, size * 0.1, size * 0.8, size * 0.8));
    p.setPen(Qt::NoPen);
    p.setBrush(kNeutral);
    const qreal d = size * 0.12;
    for (int i = -1; i <= 1; ++i) {
        p.drawEllipse(QRectF(size / 2 + i * d * 1.8 - d / 2, size / 2 - d / 2, d, d));
    }
}

}  // namespace

QString StatusLook::title() const {
    switch (kind) {
        case Kind::loading:
            return QStringLiteral("\u2026");
        case Kind::missing:
            return QStringLiteral("\u26A0\uFE0E n/a");
        case Kind::level:
            return QStringLiteral("\u25CF ") + text;
    }
    return {};
}

QString StatusLook::trayToolTip() const {
    switch (kind) {
        case Kind::missing:
            return QStringLiteral("n/a \u00B7 ") + toolTip;
        case Kind::level:
            if (!text.isEmpty()) return text + QStringLiteral(" \u00B7 ") + toolTip;
            break;
        case Kind::loading:
            break;
    }
    return toolTip;
}

QColor levelColor(const QString& levelText) {
    if (levelText == QLatin1String("Critical")) return kRed;
    if (levelText == QLatin1String("Warn")) return kOrange;
    return kGreen;
}

QImage renderStatusIcon(const StatusLook& look, int sizePx) {
    QImage image(sizePx, sizePx, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const qreal size = sizePx;
    switch (look.kind) {
        case StatusLook::Kind::level:
            drawDot(p, look, size);
            break;
        case StatusLook::Kind::missing:
            drawWarning(p, size);
            break;
        case StatusLook::Kind::loading:
            drawLoading(p, size);
            break;
    }
    return image;
}

namespace {

// Draws the look afresh at whatever size is asked for and keeps nothing. An icon made of added
// pixmaps would be scaled through the application-wide pixmap cache, which keeps a copy for every
// new icon the tray asks about: one per refresh, never needed again, until the cache's 10 MiB
// limit.
class StatusIconEngine final : public QIconEngine {
public:
    explicit StatusIconEngine(StatusLook look) : look_(std::move(look)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        const int side = std::max(1, std::min(rect.width(), rect.height()));
        painter->drawImage(QRect(rect.topLeft(), QSize(side, side)), renderStatusIcon(look_, side));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
        return QPixmap::fromImage(
            renderStatusIcon(look_, std::max(1, std::min(size.width(), size.height()))));
    }
    QIconEngine* clone() const override { return new StatusIconEngine(look_); }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (int side : {16, 22, 24, 32, 48, 64}) sizes << QSize(side, side);
        return sizes;
    }
    QString key() const override { return QStringLiteral("pellmark-status"); }

private:
    StatusLook look_;
};

}  // namespace

QIcon statusIcon(const StatusLook& look) { return QIcon(new StatusIconEngine(look)); }

}  // namespace tarnwick
