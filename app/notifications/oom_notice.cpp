/*
 * Words the single notification about processes ended for lack of memory. The title says who ended
 * them, as firmly as the finding allows; the body adds what they held and how full memory was in
 * the earlier snapshot. No state is kept between calls.
 */
#include "app/notifications/oom_notice.h"

#include <QCoreApplication>
#include <cmath>

#include "core/dashboard/size_format.h"

namespace tarnwick {

QString OomNotice::names(const std::vector<LedgerOomKill>& ended) {
    if (ended.empty()) return {};
    const QString first = QString::fromStdString(ended[0].name);
    if (ended.size() == 1) return first;
    if (ended.size() == 2)
        return QCoreApplication::translate("OomNotice", "%1 and %2")
            .arg(first, QString::fromStdString(ended[1].name));
    // Three or more entries become the first name and a count of the rest: four give "%1 and 3
    // others".
    return QCoreApplication::translate("OomNotice", "%1 and %2 others")
        .arg(first)
        .arg(ended.size() - 1);
}

OomNotice OomNotice::from(const OomFinding& finding, const EngineSnapshot& before) {
    OomNotice notice;
    const QString who = names(finding.ended);
    // The source is tested before certainty, so a systemd-oomd finding is worded as fact whatever
    // `certain` holds.
    if (finding.source == "systemd-oomd") {
        notice.title = QCoreApplication::translate("OomNotice", "systemd-oomd ended %1").arg(who);
    } else if (finding.certain) {
        notice.title = QCoreApplication::translate("OomNotice", "Linux ended %1").arg(who);
    } else {
        notice.title = QCoreApplication::translate("OomNotice", "Linux probably ended %1").arg(who);
    }
    double heldMB = 0;
    for (const auto& kill : finding.ended) heldMB += kill.sizeMB;
    // Rounded to a whole percent, halves away from zero: 87.5 is shown as 88.
    const QString swap = QString::number(static_cast<long long>(std::lround(before.swap_pct)));
    const QString state =
        before.pressure_free_pct
            ? QCoreApplication::translate("OomNotice",
                                          "Memory had run out: %1% free, swap %2% full.")
                  .arg(*before.pressure_free_pct)
                  .arg(swap)
            : QCoreApplication::translate("OomNotice", "Memory had run out: swap %1% full.")
                  .arg(swap);
    // The sizes of all ended entries are summed; a total of 0 drops the sentence about held memory
    // and leaves the system's state alone.
    notice.body = heldMB > 0 ? QCoreApplication::translate("OomNotice", "It held %1.")
                                       .arg(QString::fromStdString(fmtMB(heldMB))) +
                                   QLatin1Char(' ') + state
                             : state;
    return notice;
}

}  // namespace tarnwick
