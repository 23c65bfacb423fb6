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

QString shownDate(const QDate& date, const QLocale& locale, bool withYear) {
    // Qt has no "abbreviated" date style: the month's short name, in the order the locale's own
    // short date puts day and month.
    const QString shortDate = locale.dateFormat(QLocale::ShortFormat);
    const bool dayFirst = shortDate.indexOf(QLatin1Char('d')) < shortDate.indexOf(QLatin1Char('M'));
    QString pattern = dayFirst ? QStringLiteral("d MMM") : QStringLiteral("MMM d");
    if (withYear) pattern += dayFirst ? QStringLiteral(" yyyy") : QStringLiteral(", yyyy");
    return locale.toString(date, pattern);
}

QString shownDateTime(const QDateTime& at, const QLocale& locale, bool withYear) {
    // Some locales' short time carries seconds (the C locale's "HH:mm:ss"); a date wants minutes.
    QString timePattern = locale.timeFormat(QLocale::ShortFormat);
    timePattern.remove(QStringLiteral(":ss"));
    return shownDate(at.date(), locale, withYear) + QStringLiteral(", ") +
           locale.toString(at.time(), timePattern);
}

}  // namespace tarnwick
