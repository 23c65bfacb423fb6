#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>

#include "app/clock.h"
#include "app/platform/notifier.h"
#include "core/platform/system_log.h"
#include "core/snapshot/engine_snapshot.h"

namespace tarnwick {

// Button and action identifiers, and the keys of a notification's attached information.
namespace notice {
inline const QString kFree = QStringLiteral("FREE");
inline const QString kAutopilotClose = QStringLiteral("AUTOPILOT_CLOSE");
inline const QString kAutopilotNotNow = QStringLiteral("AUTOPILOT_NOT_NOW");
inline const QString kOpenDashboard = QStringLiteral("OPEN_DASHBOARD");
inline const QString kLabel = QStringLiteral("label");
inline const QString kPids = QStringLiteral("pids");
inline const QString kReclaimMB = QStringLiteral("reclaim_mb");
inline const QString kKind = QStringLiteral("kind");
// {"<pid>": start time}: the attached action's processes as the snapshot listed them.
inline const QString kStarts = QStringLiteral("starts");
inline const QString kAutopilotKey = QStringLiteral("autopilotKey");
}  // namespace notice

// An answer to one of this run's notifications.
struct NotificationResponse {
    QString actionIdentifier;  // a button's identifier, or Notifier::kDefaultAction
    QString title;             // the notification's title
    WallTime postedAt;         // when it was delivered
    QVariantMap userInfo;      // what was attached to it
};

// The application's one delivery routine for notifications, and the place their answers come
// back from. Remembers what each of this run's notifications carried, since the desktop's
// service only hands back an identifier.
class NotificationCenter : public QObject {
    Q_OBJECT
public:
    NotificationCenter(Notifier& notifier, std::shared_ptr<SystemLog> log,
                       std::shared_ptr<const Clock> clock, QObject* parent = nullptr);

    // Delivers a notification. With an action, its label, pids, reclaim, kind and the start times
    // of its pids travel in the attached information (replacing keys of the same name in
    // `extraUserInfo`), and without
    // given buttons it gets the one button that frees memory. An empty button list means none.
    // Title and body are cut to kTextLimit characters: a notification is a glance, and the texts
    // come from the engine's document, which may be huge.
    void deliver(const QString& title, const QString& body,
                 const std::optional<OfferedAction>& offer,
                 const std::optional<QList<NotificationButton>>& buttons,
                 const QVariantMap& extraUserInfo,
                 NotificationUrgency urgency = NotificationUrgency::normal);

    static constexpr qsizetype kTextLimit = 300;

    // The title of the button that frees the memory of `action`.
    static QString freeButtonTitle(const EngineAction& action);

    // Notes in the log that this system cannot show the application's notifications.
    void logUnavailable() const;

Q_SIGNALS:
    void responded(const tarnwick::NotificationResponse& response);
    // A notification was handed to the desktop, as it was shown.
    void delivered(const QString& title, const QString& body);

private:
    struct Posted {
        QString title;
        WallTime postedAt;
        QVariantMap userInfo;
    };

    void onResponse(const QString& requestId, const QString& actionIdentifier);

    Notifier& notifier_;
    std::shared_ptr<SystemLog> log_;
    std::shared_ptr<const Clock> clock_;
    QMap<QString, Posted> posted_;
    QList<QString> order_;  // request ids, oldest first, to forget the oldest beyond the limit
};

}  // namespace tarnwick
