/*
 * Checks the way of a notification through the center: from deliver() to a post at the notifier,
 * and from an answer back to the responded signal. The fixture gives each test a fresh center over
 * a fake notifier, a log and a clock, and the request id on a post ties the answer to what was
 * delivered. The tests also cover where that way breaks off: a repeated answer, an unknown id, a
 * missing notification service and a failed delivery.
 */
#include "app/notifications/notification_center.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "core/platform/fake/fake_system_log.h"
#include "support/fake_clock.h"
#include "support/fake_notifier.h"

namespace tarnwick {
namespace {

class CenterTest : public ::testing::Test {
protected:
    test::FakeNotifier notifier;
    std::shared_ptr<FakeSystemLog> log = std::make_shared<FakeSystemLog>();
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    // Has to stay below the three members it is built from, since they are initialised in the
    // order of their declaration.
    NotificationCenter center{notifier, log, clock};
    // An action on the processes 10 and 11 that is estimated to free 1536 MB, with a start value
    // for each process: 100 and 110.
    OfferedAction action{{"Quit Slack", std::nullopt, {10, 11}, 1536, std::nullopt, std::nullopt},
                         {{10, 100}, {11, 110}}};
};

TEST_F(CenterTest, AnAttachedActionTravelsWithTheNotificationAndGetsTheFreeButton) {
    QSignalSpy responses(&center, &NotificationCenter::responded);
    // The extra entries bring a "label" of their own. The action's label must win over it, while
    // "extra", a key the action does not use, has to come through.
    center.deliver(
        QStringLiteral("Tight"), QStringLiteral("Body"), action, std::nullopt,
        {{QStringLiteral("label"), QStringLiteral("replaced")}, {QStringLiteral("extra"), 1}});
    ASSERT_EQ(notifier.posts.size(), 1u);
    // No button list was given, so the center makes one button from the action: 1536 / 1024 = 1.5
    // GB.
    EXPECT_EQ(
        notifier.posts[0].buttons,
        (QList<NotificationButton>{{QStringLiteral("FREE"), QStringLiteral("Free ~1.5 GB")}}));
    clock->advance(std::chrono::seconds(30));
    notifier.answer(notifier.posts[0].requestId, QStringLiteral("FREE"));
    ASSERT_EQ(responses.count(), 1);
    const auto response = responses[0][0].value<NotificationResponse>();
    EXPECT_EQ(response.actionIdentifier, QStringLiteral("FREE"));
    EXPECT_EQ(response.title, QStringLiteral("Tight"));
    // The clock moved 30 s between the post and the answer, so this tells the time of posting from
    // the time of answering.
    EXPECT_EQ(response.postedAt, clock->now() - std::chrono::seconds(30));
    EXPECT_EQ(response.userInfo.value(QStringLiteral("label")).toString(),
              QStringLiteral("Quit Slack"));
    EXPECT_EQ(response.userInfo.value(QStringLiteral("kind")).toString(), QStringLiteral("quit"));
    EXPECT_EQ(response.userInfo.value(QStringLiteral("reclaim_mb")).toLongLong(), 1536);
    EXPECT_EQ(response.userInfo.value(QStringLiteral("pids")).toList().size(), 2);
    // A QVariantMap has text keys, so the process ids are looked up as "10" and "11".
    const QVariantMap starts = response.userInfo.value(QStringLiteral("starts")).toMap();
    EXPECT_EQ(starts.value(QStringLiteral("10")).toULongLong(), 100u);
    EXPECT_EQ(starts.value(QStringLiteral("11")).toULongLong(), 110u);
    EXPECT_EQ(response.userInfo.value(QStringLiteral("extra")).toInt(), 1);

    // Answered once: a repeat of the same answer is no longer known.
    notifier.answer(notifier.posts[0].requestId, QStringLiteral("FREE"));
    // An id that the center did not hand out is ignored in the same way.
    notifier.answer(QStringLiteral("never-posted"), QStringLiteral("default"));
    EXPECT_EQ(responses.count(), 1);
}

// An empty list is a choice and gives no buttons even with an action. A missing list leaves it to
// the action, so without an action there are none either. A filled list replaces the button the
// action would have given.
TEST_F(CenterTest, GivenButtonsWinAndAnEmptyListMeansNone) {
    center.deliver(QStringLiteral("T"), QStringLiteral("B"), action, QList<NotificationButton>{},
                   {});
    center.deliver(QStringLiteral("T"), QStringLiteral("B"), std::nullopt, std::nullopt, {});
    center.deliver(
        QStringLiteral("T"), QStringLiteral("B"), action,
        QList<NotificationButton>{{QStringLiteral("AUTOPILOT_CLOSE"), QStringLiteral("Close")}},
        {});
    ASSERT_EQ(notifier.posts.size(), 3u);
    EXPECT_TRUE(notifier.posts[0].buttons.isEmpty());
    EXPECT_TRUE(notifier.posts[1].buttons.isEmpty());
    EXPECT_EQ(notifier.posts[2].buttons.size(), 1);
}

TEST_F(CenterTest, WithoutANotificationServiceNothingIsPostedAndTheLogSaysSo) {
    // Changed after the center was built, so the center has to ask at the time of delivery.
    notifier.available = false;
    center.deliver(QStringLiteral("T"), QStringLiteral("B"), action, std::nullopt, {});
    EXPECT_TRUE(notifier.posts.empty());
    ASSERT_EQ(log->lines().size(), 1u);
    EXPECT_EQ(log->lines()[0].text,
              "[tarnwick] UserNotifications is unavailable to this app bundle");
}

TEST_F(CenterTest, AFailedDeliveryIsLoggedAndForgotten) {
    QSignalSpy responses(&center, &NotificationCenter::responded);
    center.deliver(QStringLiteral("T"), QStringLiteral("B"), action, std::nullopt, {});
    // The failure is reported after deliver() has returned and is matched by the request id. It
    // drops the pending entry, so the answer below finds nothing to respond to.
    notifier.fail(notifier.posts[0].requestId, QStringLiteral("server gone"));
    ASSERT_EQ(log->lines().size(), 1u);
    EXPECT_EQ(log->lines()[0].text, "[tarnwick] could not deliver notification: server gone");
    notifier.answer(notifier.posts[0].requestId, QStringLiteral("FREE"));
    EXPECT_EQ(responses.count(), 0);
}

}  // namespace
}  // namespace tarnwick
