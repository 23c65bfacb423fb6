#include "app/notifications/notification_center.h"

#include <QUuid>

#include "core/dashboard/size_format.h"

namespace tarnwick {

namespace {

// The answers of older notifications are no longer wanted: after 600 seconds a button acts on
// nothing anyway. This bound only keeps a long run's memory flat.
constexpr int kRememberedNotifications = 256;
// About what one line of a notification shows.
constexpr qsizetype kTitleLimit = 72;

void logLine(SystemLog& log, const QString& line) { log.write("general", line.toStdString()); }

QString cut(const QString& text, qsizetype limit) {
    return text.size() > limit ? text.left(limit - 1) + QChar(0x2026) : text;
}

}  // namespace

NotificationCenter::NotificationCenter(Notifier& notifier, std::shared_ptr<SystemLog> log,
                                       std::shared_ptr<const Clock> clock, QObject* parent)
    : QObject(parent), notifier_(notifier), log_(std::move(log)), clock_(std::move(clock)) {
    connect(&notifier_, &Notifier::responded, this, &NotificationCenter::onResponse);
    connect(&notifier_, &Notifier::deliveryFailed, this,
            [this](const QString& requestId, const QString& message) {
                posted_.remove(requestId);
                logLine(*log_,
                        QStringLiteral("[tarnwick] could not deliver notification: ") + message);
            });
}

void NotificationCenter::logUnavailable() const {
    logLine(*log_,
            QStringLiteral("[tarnwick] UserNotifications is unavailable to this app bundle"));
}

QString NotificationCenter::freeButtonTitle(const EngineAction& action) {
    return tr("Free ~") + QString::fromStdString(fmtMB(static_cast<double>(action.reclaim_mb)));
}

void NotificationCenter::deliver(const QString& title, const QString& body,
                                 const std::optional<OfferedAction>& offer,
                                 const std::optional<QList<NotificationButton>>& buttons,
                                 const QVariantMap& extraUserInfo, NotificationUrgency urgency) {
    if (!notifier_.isAvailable()) {
        logUnavailable();
        return;
    }
    QVariantMap userInfo = extraUserInfo;
    QList<NotificationButton> shown = buttons.value_or(QList<NotificationButton>{});
    if (offer) {
        const EngineAction* action = &offer->action;
        QVariantList pids;
        for (auto pid : action->pids) pids << QVariant::fromValue<qint64>(pid);
        QVariantMap starts;
        for (const auto& [pid, start] : offer->starts)
            starts.insert(QString::number(pid), QVariant::fromValue<qulonglong>(start));
        userInfo.insert(notice::kStarts, starts);
        userInfo.insert(notice::kLabel, QString::fromStdString(action->label));
        userInfo.insert(notice::kPids, pids);
        userInfo.insert(notice::kReclaimMB, QVariant::fromValue<qint64>(action->reclaim_mb));
        userInfo.insert(notice::kKind, QString::fromStdString(
                                           action->kind.value_or(std::string(kActionKindQuit))));
        if (!buttons) shown = {{notice::kFree, freeButtonTitle(*action)}};
    }
    const QString requestId = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // A title is shown on one line, and may name something from outside: a long one is cut to
    // what a line holds and said whole at the start of the body.
    const QString shownTitle = cut(title, kTitleLimit);
    const QString shownBody = cut(
        shownTitle.size() < title.size() ? title + QStringLiteral("\n") + body : body, kTextLimit);
    posted_.insert(requestId, Posted{shownTitle, clock_->now(), userInfo});
    order_.append(requestId);
    while (order_.size() > kRememberedNotifications) posted_.remove(order_.takeFirst());
    notifier_.post(requestId, shownTitle, shownBody, shown, urgency);
    Q_EMIT delivered(shownTitle, shownBody);
}

void NotificationCenter::onResponse(const QString& requestId, const QString& actionIdentifier) {
    const auto it = posted_.constFind(requestId);
    if (it == posted_.constEnd()) return;  // a notification this run no longer knows
    NotificationResponse response{actionIdentifier, it->title, it->postedAt, it->userInfo};
    posted_.remove(requestId);
    order_.removeOne(requestId);
    Q_EMIT responded(response);
}

}  // namespace tarnwick
