/*
 * Stands in for the desktop's notifier without showing anything: post appends to a public list,
 * and the test later plays the user or a failing delivery by emitting the matching signal.
 * Everything happens synchronously on the caller's thread.
 */
#pragma once

#include <vector>

#include "app/platform/notifier.h"

namespace tarnwick::test {

// A notifier that keeps what was posted and answers when a test says so.
class FakeNotifier final : public Notifier {
    Q_OBJECT
public:
    struct Post {
        QString requestId;
        QString title;
        QString body;
        QList<NotificationButton> buttons;
        NotificationUrgency urgency = NotificationUrgency::normal;
    };

    // Decides both isAvailable and the answer to an authorization request; post records its
    // arguments even when this is false.
    bool available = true;
    std::vector<Post> posts;

    bool isAvailable() const override { return available; }
    void requestAuthorization(std::function<void(QString, bool)> done) override {
        // The callback runs before requestAuthorization returns, with an empty first argument.
        done({}, available);
    }
    void post(const QString& requestId, const QString& title, const QString& body,
              const QList<NotificationButton>& buttons, NotificationUrgency urgency) override {
        posts.push_back({requestId, title, body, buttons, urgency});
    }
    void answer(const QString& requestId, const QString& action) {
        // The id is passed on unchecked, so a test can also answer a request that was not posted.
        Q_EMIT responded(requestId, action);
    }
    void fail(const QString& requestId, const QString& message) {
        Q_EMIT deliveryFailed(requestId, message);
    }
};

}  // namespace tarnwick::test
