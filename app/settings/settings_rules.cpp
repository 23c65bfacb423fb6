/*
 * Turns engine data and stored choices into the texts and lists shown in the settings tabs. The
 * functions hold no state: they take consumers, kept names or ledger actions and return new
 * values. Profiles run from detectedProfiles, which filters, dedupes and sorts them, to
 * profileCaption for the line under a toggle, while profileKeptIn and withProfileKept read and
 * change the kept names by one shared matching rule. The activity functions build the parts of a
 * ledger row, and every fixed word goes through the "SettingsRules" translation context.
 */
#include "app/settings/settings_rules.h"

#include <QCoreApplication>

#include <algorithm>
#include <set>

#include "app/qt_text.h"
#include "core/common/reference_date.h"
#include "core/dashboard/size_format.h"
#include "pellmark/kept_profiles.h"

namespace tarnwick {

namespace {

// Sorting in the user's language: QString::localeAwareCompare after case folding.
bool nameLessIgnoringCase(const QString& a, const QString& b) {
    // Names that differ only in case tie here and are ordered by their raw characters, so the
    // order is the same on each run: "Work" comes before "work".
    const int folded = QString::localeAwareCompare(a.toCaseFolded(), b.toCaseFolded());
    if (folded != 0) return folded < 0;
    return a < b;
}

}  // namespace

std::vector<DetectedProfile> detectedProfiles(const std::vector<EngineConsumer>& consumers) {
    std::vector<DetectedProfile> out;
    // Names already listed. A second consumer with the same profile name is dropped, not added up:
    // "Default" at 300 MB and then "Default" at 500 MB gives one row of 300 MB.
    std::set<QString> seen;
    for (const EngineConsumer& consumer : consumers) {
        if (!isProfileKind(consumer.kind) || !consumer.profile || consumer.profile->empty()) {
            continue;
        }
        const QString name = qs(*consumer.profile);
        if (!seen.insert(name).second) continue;
        out.push_back({name, qs(consumer.name), consumer.mb});
    }
    // Sorted only after the duplicates are gone, because the input order decides which consumer
    // wins.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        return nameLessIgnoringCase(a.name, b.name);
    });
    return out;
}

QString profileCaption(const DetectedProfile& profile) {
    QString consumer = profile.consumerName;
    // Removes the word wherever it occurs in the name, matching case: "Example Browser" becomes
    // "Example".
    consumer.remove(QCoreApplication::translate("SettingsRules", " Browser"));
    return consumer + QStringLiteral(" \u00b7 ") + qs(fmtMB(profile.mb));
}

bool profileKeptIn(const QStringList& kept, const QString& label) {
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(kept.size()));
    // The shared rule works on std::string, so the list and the label are both converted to UTF-8
    // first.
    for (const QString& name : kept) names.push_back(name.toStdString());
    return isProfileKept(names, label.toStdString());
}

QStringList withProfileKept(QStringList kept, const QString& name, bool keep) {
    if (keep) {
        if (!profileKeptIn(kept, name)) kept.append(name);
    } else {
        // Tests each entry as a list of its own, so exactly the entries that would keep the
        // profile by themselves go. `kept` is a copy, and the caller has to store the result.
        kept.removeIf([&](const QString& entry) { return profileKeptIn({entry}, name); });
    }
    return kept;
}

QString activityActorText(const std::string& source) {
    if (source == "autopilot") return QCoreApplication::translate("SettingsRules", "Autopilot");
    if (source == "notification")
        return QCoreApplication::translate("SettingsRules", "You, from a notification");
    // Any source other than the two above, an empty one included, is shown as the user's own
    // action.
    return QCoreApplication::translate("SettingsRules", "You");
}

QString activityAmountText(const LedgerAction& action) {
    const auto count = action.pids.size();
    // Only exactly 1 takes the singular, so an action without pids reads "0 processes".
    QString text = QString::number(count) +
                   (count == 1 ? QCoreApplication::translate("SettingsRules", " process")
                               : QCoreApplication::translate("SettingsRules", " processes")) +
                   QStringLiteral(" \u00b7 ");
    // Tests whether a measurement exists, not its size: a measured 0 is still shown as freed
    // rather than replaced by the estimate.
    if (action.measuredFreedMB) {
        text += qs(fmtMB(*action.measuredFreedMB)) +
                QCoreApplication::translate("SettingsRules", " freed");
    } else {
        text += QCoreApplication::translate("SettingsRules", "About ") +
                qs(fmtMB(static_cast<double>(action.estimatedReclaimMB)));
    }
    return text;
}

QString activityTimeText(const LedgerAction& action, const QLocale& locale, const QTimeZone& zone) {
    // `at` counts seconds from 2001 and Qt wants milliseconds from 1970, so the offset is added
    // before scaling: an `at` of 1.5 lands 1500 ms after the start of 2001. The cast drops
    // fractions of a millisecond.
    const qint64 unixMs = static_cast<qint64>((action.at + kSecondsFrom1970To2001) * 1000.0);
    return shownDateTime(QDateTime::fromMSecsSinceEpoch(unixMs, zone), locale);
}

QStringList runningBrowserNames(const std::vector<EngineConsumer>& consumers) {
    // The set both drops repeats and sorts. It compares raw characters, so capitals come before
    // small letters, unlike the profile list above.
    std::set<QString> names;
    for (const EngineConsumer& consumer : consumers) {
        if (consumer.kind == ConsumerKind::browser && !consumer.name.empty())
            names.insert(qs(consumer.name));
    }
    return QStringList(names.begin(), names.end());
}

}  // namespace tarnwick
