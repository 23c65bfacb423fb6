#include "app/qt_text.h"

namespace tarnwick {

namespace {

constexpr int kLongWord = 24;  // a run of letters without a space longer than this may break
constexpr int kPiece = 12;     // and does so at a '/' or after this many letters

void appendBreakable(QString& out, QStringView word) {
    if (word.size() <= kLongWord) {
        out += word;
        return;
    }
    int since = 0;
    for (int i = 0; i < word.size(); ++i) {
        const QChar c = word.at(i);
        out += c;
        ++since;
        if (c.isHighSurrogate() || i + 1 == word.size()) continue;
        if (c == QLatin1Char('/') || since >= kPiece) {
            out += QChar(0x200B);
            since = 0;
        }
    }
}

}  // namespace

QString breakableText(const QString& text) {
    QString out;
    out.reserve(text.size() + text.size() / kPiece);
    int start = 0;
    for (int i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !text.at(i).isSpace()) continue;
        appendBreakable(out, QStringView(text).mid(start, i - start));
        if (i < text.size()) out += text.at(i);
        start = i + 1;
    }
    return out;
}

}  // namespace tarnwick
