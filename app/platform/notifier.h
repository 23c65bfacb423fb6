#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace tarnwick {

// One button of a notification: the identifier that comes back when it is pressed, its title.
struct NotificationButton {
    QString identifier;
    QString title;
    friend bool operator==(const NotificationButton&, const NotificationButton&) = default;
};

// How insistently the desktop should show a notification: critical ones stay until answered on
// most desktops.
enum class NotificationUrgency { normal, critical };

// The desktop's notification service. Posting is asynchronous; answers arrive as signals on the
// main thread. A response names the request it belongs to; responses to notifications this
// object did not post (or no longer knows) are dropped here.
class Notifier : public QObject {
    Q_OBJECT
public:
    // The identifier of the body click, as opposed to a button.
    static constexpr const char* kDefaultAction = "default";

    using QObject::QObject;
    ~Notifier() override = default;

    // Whether a notification service can be reached at all from this process.
    virtual bool isAvailable() const = 0;
    // Asks once whether the service will show notifications; calls `done` with an error text
    // (empty on success) and whether they are allowed.
    virtual void requestAuthorization(std::function<void(QString error, bool granted)> done) = 0;
    // Posts a notification under the caller's `requestId`. Buttons are shown only when the
    // service supports them; a click on the body always answers with kDefaultAction.
    virtual void post(const QString& requestId, const QString& title, const QString& body,
                      const QList<NotificationButton>& buttons, NotificationUrgency urgency) = 0;

Q_SIGNALS:
    // The user pressed a button (its identifier) or clicked the body (kDefaultAction).
    void responded(const QString& requestId, const QString& actionIdentifier);
    // The service refused or could not be reached; `message` describes why.
    void deliveryFailed(const QString& requestId, const QString& message);
    // The user answered a notification an earlier run of the application posted (services may
    // keep notifications across runs); what it carried went with that run.
    void earlierResponded(const QString& actionIdentifier);
};

// The notifier of this platform.
std::unique_ptr<Notifier> makePlatformNotifier(QObject* parent = nullptr);

}  // namespace tarnwick
