/*
 * Drives DBusNotifier against a fake notification server on the session bus and checks both
 * directions: what the server received for a post, and which signals come back for an answer.
 * Posts and answers cross the bus asynchronously, so the tests keep the event loop turning with
 * test::waitUntil until an expected state is reached. Where nothing is supposed to happen, they
 * wait out a fixed time on a condition that is never true and then check the counts. Ids link the
 * two directions: the server gives a post its id, and an answer names that id.
 */
#include "app/platform/linux/dbus_notifier.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <QTemporaryDir>

#include "support/fake_notification_server.h"
#include "support/test_application.h"

namespace tarnwick {
namespace {

// One button as a pair of key and label. The key comes back in the answer, the label is what the
// user reads.
const QList<NotificationButton> kFree{{QStringLiteral("FREE"), QStringLiteral("Free ~1.2 GB")}};

TEST(DBusNotifier, PostsTitleBodyAndButtonsAsActionsWithTheBodyClickAsDefault) {
    test::FakeNotificationServer server;
    ASSERT_TRUE(server.isRegistered());
    DBusNotifier notifier(QDBusConnection::sessionBus());
    ASSERT_TRUE(notifier.isAvailable());
    notifier.post(QStringLiteral("r1"), QStringLiteral("Memory is tight"),
                  QStringLiteral("Quit X, estimated to free ~1200 MB."), kFree,
                  NotificationUrgency::normal);
    // An ASSERT and not an EXPECT, because front() on an empty list below would be undefined
    // behaviour.
    ASSERT_TRUE(test::waitUntil([&] { return server.received().size() == 1; }));
    const auto n = server.received().front();
    EXPECT_EQ(n.appName, QStringLiteral("Pellmark"));
    EXPECT_EQ(n.summary, QStringLiteral("Memory is tight"));
    EXPECT_EQ(n.body, QStringLiteral("Quit X, estimated to free ~1200 MB."));
    // The action list is flat, key then label, so one button gives four strings: the "default"
    // pair for a click on the body, then the pair from kFree.
    EXPECT_EQ(n.actions, (QStringList{QStringLiteral("default"), QStringLiteral("Open Pellmark"),
                                      QStringLiteral("FREE"), QStringLiteral("Free ~1.2 GB")}));
}

TEST(DBusNotifier, WithoutTheActionsCapabilityNothingButTheTextIsPosted) {
    test::FakeNotificationServer server(/*withActions=*/false);
    DBusNotifier notifier(QDBusConnection::sessionBus());
    notifier.post(QStringLiteral("r1"), QStringLiteral("T"), QStringLiteral("B"), kFree,
                  NotificationUrgency::normal);
    ASSERT_TRUE(test::waitUntil([&] { return server.received().size() == 1; }));
    // kFree was passed here too, so an empty list shows that the button and the "default" pair are
    // both left out when the server reports no actions.
    EXPECT_TRUE(server.received().front().actions.isEmpty());
}

// Process and profile names are anyone's text: a server that renders body markup gets them
// escaped, so "<b>" shows as written and cannot make a link or hide the rest of the body.
TEST(DBusNotifier, BodiesAreEscapedForServersThatRenderMarkup) {
    const QString body = QStringLiteral("Quit <b>x</b> & <a href=\"http://e\">y</a>");
    // Server and notifier are made anew in each round, because markup support is fixed when the
    // fake server is constructed.
    for (const bool markup : {false, true}) {
        test::FakeNotificationServer server(/*withActions=*/true, markup);
        DBusNotifier notifier(QDBusConnection::sessionBus());
        notifier.post(QStringLiteral("r1"), QStringLiteral("T"), body, kFree,
                      NotificationUrgency::normal);
        ASSERT_TRUE(test::waitUntil([&] { return server.received().size() == 1; }));
        // With markup, "&", "<" and ">" are replaced, while the double quotes around the link stay
        // as they are. Each character is escaped once: "<b>" becomes "&lt;b&gt;" and not
        // "&amp;lt;b&amp;gt;". Without markup the text must arrive unchanged, or users would read
        // the entities.
        EXPECT_EQ(
            server.received().front().body,
            markup ? QStringLiteral(
                         "Quit &lt;b&gt;x&lt;/b&gt; &amp; &lt;a href=\"http://e\"&gt;y&lt;/a&gt;")
                   : body);
    }
}

TEST(DBusNotifier, AnswersNameTheirRequestAndUnknownIdsAreDropped) {
    test::FakeNotificationServer server;
    DBusNotifier notifier(QDBusConnection::sessionBus());
    QSignalSpy responses(&notifier, &Notifier::responded);
    notifier.post(QStringLiteral("first"), QStringLiteral("T"), QStringLiteral("B"), kFree,
                  NotificationUrgency::normal);
    notifier.post(QStringLiteral("second"), QStringLiteral("T"), QStringLiteral("B"), {},
                  NotificationUrgency::normal);
    // Waits on the notifier's own count and not on the server's list: a post the server has
    // received is not yet one whose id the notifier holds, and an answer can be matched only by a
    // held id.
    ASSERT_TRUE(test::waitUntil([&] { return notifier.knownCount() == 2; }));
    const auto received = server.received();

    // Answered in the reverse order of posting, so matching by order instead of by id would swap
    // the two names checked below.
    server.invoke(received[1].id, QStringLiteral("default"));
    server.invoke(received[0].id, QStringLiteral("FREE"));
    server.invoke(999, QStringLiteral("FREE"));  // a notification this process never posted
    server.invoke(received[0].id, QStringLiteral("FREE"));  // already answered and closed
    ASSERT_TRUE(test::waitUntil([&] { return responses.count() >= 2; }));
    // The wait above ends at the second answer. These 200 ms let a wrongly accepted third or
    // fourth one arrive before the exact count is checked.
    test::waitUntil([] { return false; }, std::chrono::milliseconds(200));
    ASSERT_EQ(responses.count(), 2);
    EXPECT_EQ(responses[0], (QList<QVariant>{QStringLiteral("second"), QStringLiteral("default")}));
    EXPECT_EQ(responses[1], (QList<QVariant>{QStringLiteral("first"), QStringLiteral("FREE")}));
    // An answer also removes its request, so the count goes from 2 back to 0.
    EXPECT_EQ(notifier.knownCount(), 0);
}

TEST(DBusNotifier, AServerThatVanishedMakesPostsFailWithoutHarm) {
    DBusNotifier notifier(QDBusConnection::sessionBus());
    QSignalSpy failures(&notifier, &Notifier::deliveryFailed);
    {
        test::FakeNotificationServer server;
        server.vanish();
        notifier.post(QStringLiteral("r1"), QStringLiteral("T"), QStringLiteral("B"), kFree,
                      NotificationUrgency::normal);
        // The failure is reported by a signal some time after post() was called, so it has to be
        // waited for.
        ASSERT_TRUE(test::waitUntil([&] { return failures.count() == 1; }));
    }
    // The signal carries the request's name first and then an error text, whose wording is left
    // open here.
    EXPECT_EQ(failures[0][0].toString(), QStringLiteral("r1"));
    EXPECT_FALSE(failures[0][1].toString().isEmpty());

    // A server that comes back later is used again.
    test::FakeNotificationServer again;
    // Posted through the same notifier that has just failed, with nothing reset in between.
    notifier.post(QStringLiteral("r2"), QStringLiteral("T"), QStringLiteral("B"), {},
                  NotificationUrgency::normal);
    EXPECT_TRUE(test::waitUntil([&] { return again.received().size() == 1; }));
}

TEST(DBusNotifier, AuthorizationIsReachingAServer) {
    DBusNotifier notifier(QDBusConnection::sessionBus());
    // The optional keeps "not answered yet" apart from an answer of false. It is reset before the
    // second request, or the wait there would end at once on the old answer.
    std::optional<std::pair<QString, bool>> answer;
    notifier.requestAuthorization([&](QString error, bool granted) { answer = {error, granted}; });
    ASSERT_TRUE(test::waitUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(answer->second) << "no server yet";
    EXPECT_FALSE(answer->first.isEmpty());

    test::FakeNotificationServer server;
    answer.reset();
    notifier.requestAuthorization([&](QString error, bool granted) { answer = {error, granted}; });
    ASSERT_TRUE(test::waitUntil([&] { return answer.has_value(); }));
    EXPECT_TRUE(answer->second);
    EXPECT_TRUE(answer->first.isEmpty());
}

TEST(DBusNotifier, UrgencyIsCriticalOnlyWhenAskedFor) {
    test::FakeNotificationServer server;
    DBusNotifier notifier(QDBusConnection::sessionBus());
    notifier.post(QStringLiteral("r1"), QStringLiteral("T"), QStringLiteral("B"), {},
                  NotificationUrgency::normal);
    notifier.post(QStringLiteral("r2"), QStringLiteral("T"), QStringLiteral("B"), {},
                  NotificationUrgency::critical);
    ASSERT_TRUE(test::waitUntil([&] { return server.received().size() == 2; }));
    const auto received = server.received();
    for (const auto& n : received) {
        // The desktop notification specification defines urgency as a byte. The type is checked on
        // its own because toInt() below would accept other integer types as well.
        EXPECT_EQ(n.hints.value(QStringLiteral("urgency")).typeId(), QMetaType::UChar);
    }
    // In that specification 1 is normal and 2 is critical.
    EXPECT_EQ(received[0].hints.value(QStringLiteral("urgency")).toInt(), 1);
    EXPECT_EQ(received[1].hints.value(QStringLiteral("urgency")).toInt(), 2);
}

// Two notifiers share one ids file, the first being destroyed before the second is made, as in two
// runs of the application. Only the file can tell the second one about the first one's id.
TEST(DBusNotifier, AnAnswerToAnEarlierRunsPostIsToldApartFromOtherApplications) {
    test::FakeNotificationServer server;
    QTemporaryDir dir;
    const QString ids = dir.filePath(QStringLiteral("notification-ids"));
    uint earlier = 0;
    {
        DBusNotifier first(QDBusConnection::sessionBus(), ids);
        first.post(QStringLiteral("r1"), QStringLiteral("T"), QStringLiteral("B"), kFree,
                   NotificationUrgency::normal);
        ASSERT_TRUE(test::waitUntil([&] { return first.knownCount() == 1; }));
        earlier = server.received().front().id;
    }
    DBusNotifier second(QDBusConnection::sessionBus(), ids);
    QSignalSpy responses(&second, &Notifier::responded);
    QSignalSpy earlierAnswers(&second, &Notifier::earlierResponded);
    // The server has handed out a single id so far, so this one belongs to no post of either
    // notifier.
    server.invoke(earlier + 100, QStringLiteral("default"));  // another application's
    server.invoke(earlier, QStringLiteral("FREE"));
    ASSERT_TRUE(test::waitUntil([&] { return earlierAnswers.count() >= 1; }));
    server.invoke(earlier, QStringLiteral("FREE"));  // answered once already
    test::waitUntil([] { return false; }, std::chrono::milliseconds(200));
    ASSERT_EQ(earlierAnswers.count(), 1);
    // An earlier run's answer carries only the button's key, unlike responded, which also names
    // the request.
    EXPECT_EQ(earlierAnswers[0], (QList<QVariant>{QStringLiteral("FREE")}));
    EXPECT_EQ(responses.count(), 0);
}

TEST(DBusNotifier, AnUnreadableIdsFileIsIgnored) {
    test::FakeNotificationServer server;
    QTemporaryDir dir;
    // A directory, a missing file and a device that never reaches an end: reading /dev/zero until
    // the end of the file would not return, so the read has to stop by itself.
    for (const QString& path :
         {dir.path(), dir.filePath(QStringLiteral("absent")), QStringLiteral("/dev/zero")}) {
        DBusNotifier notifier(QDBusConnection::sessionBus(), path);
        QSignalSpy earlierAnswers(&notifier, &Notifier::earlierResponded);
        server.invoke(1, QStringLiteral("default"));
        test::waitUntil([] { return false; }, std::chrono::milliseconds(100));
        EXPECT_EQ(earlierAnswers.count(), 0) << path.toStdString();
    }
}

}  // namespace
}  // namespace tarnwick
