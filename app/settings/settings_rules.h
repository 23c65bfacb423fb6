#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <vector>

#include "core/ledger/ledger_types.h"
#include "core/snapshot/engine_snapshot.h"

namespace tarnwick {

// One browser profile the engine found running, as the protection tab lists it.
struct DetectedProfile {
    QString name;          // the profile's folder name
    QString consumerName;  // the consumer that runs it ("Chromium", "Google Chrome")
    double mb = 0;

    friend bool operator==(const DetectedProfile&, const DetectedProfile&) = default;
};

// The automation, kept and one-off browser profiles among `consumers`: one per distinct profile
// name (the first consumer wins), sorted by name ignoring case in the user's language.
std::vector<DetectedProfile> detectedProfiles(const std::vector<EngineConsumer>& consumers);

// The caption under a profile's toggle: the consumer's name without " Browser", " · ", the size.
QString profileCaption(const DetectedProfile& profile);

// Whether the profile labelled `label` is kept by one of `kept`: by its label or, as older
// settings name it, by its folder name (the shared rule of pellmark/kept_profiles.h).
bool profileKeptIn(const QStringList& kept, const QString& label);

// Kept names after a profile's toggle: turning it on appends the label unless an entry keeps it
// already, turning it off removes every entry that keeps it (by label or folder name, also
// entries typed by hand).
QStringList withProfileKept(QStringList kept, const QString& name, bool keep);

// Who acted, as an activity row says it: "Autopilot", "You, from a notification" or "You".
QString activityActorText(const std::string& source);

// "3 processes · 1.2 GB freed" when the ledger measured what was freed, else
// "1 process · About 300 MB".
QString activityAmountText(const LedgerAction& action);

// The action's time as a row shows it: the abbreviated date and the short time of `locale`
// ("Dec 13, 2026, 11:54 PM" in American English).
QString activityTimeText(const LedgerAction& action, const QLocale& locale = QLocale(),
                         const QTimeZone& zone = QTimeZone::systemTimeZone());

// The browsers the engine saw running (consumers of kind "browser"), by name, sorted, each once.
QStringList runningBrowserNames(const std::vector<EngineConsumer>& consumers);

}  // namespace tarnwick
