#include "app/tray/status_icon.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace tarnwick {

namespace {

const QColor kRed(255, 59, 48);
const QColor kOrange(255, 149, 0);
const QColor kGreen(52, 199, 89);
const QColor kNeutral(142, 142, 147);

// Shrinks the font until `text` fits `width`, so "1.2 GB" and "100%" both stay legible.
QFont fittedFont(const QString& text, qreal width, qreal height) {
    QFont font;
    font.setBold(true);
    qreal px = height;
    font.setPixelSize(std::max(1, static_cast<int>(px)));
    while (px > 4) {
        QFontMetricsF fm(font);
        if (fm.horizontalAdvance(text) <= width && fm.height() <= height * 1.25) break;
        px -= 0.5;
        font.setPixelSize(static_cast<int>(px));
    }
    return font;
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
    p.drawEllipse(QRectF(0.5, 0.5, size - 1, size - 1));
    const QRectF textBox(size * 0.1, size * 0.2, size * 0.8, size * 0.6);
    p.setFont(fittedFont(look.text, textBox.width(), textBox.height()));
    // Dark text on the light orange and green, white on red: each stays readable.
    p.setPen(look.dot == kRed ? QColor(Qt::white) : QColor(20, 20, 20));
    p.drawText(textBox, Qt::AlignCenter, look.text);
}

void drawWarning(QPainter& p, qreal size) {
    QPainterPath triangle;
    triangle.moveTo(size / 2, size * 0.08);
    triangle.lineTo(size * 0.96, size * 0.9);
    triangle.lineTo(size * 0.04, size * 0.9);
    triangle.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(kNeutral);
    p.drawPath(triangle);
    p.setBrush(Qt::white);
    const qreal w = size * 0.1;
    p.drawRect(QRectF(size / 2 - w / 2, size * 0.35, w, size * 0.3));
    p.drawEllipse(QRectF(size / 2 - w / 2, size * 0.7, w, w));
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

QIcon statusIcon(const StatusLook& look) {
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64}) {
        icon.addPixmap(QPixmap::fromImage(renderStatusIcon(look, size)));
    }
    return icon;
}

}  // namespace tarnwick
