#pragma once

#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QPalette>
#include <QString>
#include <algorithm>
#include <string_view>

#include "app/qt_text.h"

namespace tarnwick::settings_style {

// Smaller text under a control, like a caption.
inline QFont captionFont(const QFont& base) {
    QFont font = base;
    font.setPointSizeF(std::max(7.0, base.pointSizeF() - 1.5));
    return font;
}

// The editors' fixed-width font at 12 points.
inline QFont editorFont() {
    QFont font(QStringLiteral("monospace"));
    font.setStyleHint(QFont::Monospace);
    font.setPointSize(12);
    return font;
}

// A read-only line in the secondary (dimmer) text colour, wrapping when long.
inline QLabel* secondaryLabel(const QString& text, bool caption = false) {
    auto* label = new QLabel;
    // Texts here may come from outside (process and profile names): never read as markup.
    label->setTextFormat(Qt::PlainText);
    // ...nor widen the window: a long name or path breaks where the line ends.
    label->setText(breakableText(text));
    label->setAccessibleName(text);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
    label->setPalette(palette);
    if (caption) label->setFont(captionFont(label->font()));
    return label;
}

// A platform word at the start of a sentence or title: "system tray" → "System tray".
inline QString capitalized(std::string_view word) {
    QString text = QString::fromUtf8(word.data(), static_cast<qsizetype>(word.size()));
    if (!text.isEmpty()) text[0] = text[0].toUpper();
    return text;
}

// A theme icon by its freedesktop name, else the second name, else nothing.
inline QIcon themeIcon(const QString& name, const QString& fallback = QString()) {
    if (QIcon::hasThemeIcon(name)) return QIcon::fromTheme(name);
    if (!fallback.isEmpty() && QIcon::hasThemeIcon(fallback)) return QIcon::fromTheme(fallback);
    return QIcon();
}

}  // namespace tarnwick::settings_style
