/*
 * Checks the mapping between the engine's kind texts and their enum, along with the two family
 * predicates. Each table row is decoded, the result goes through both predicates, and a known kind
 * is then written back and must give the original text.
 */
#include "snapshot/consumer_kind.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnwick {
namespace {

TEST(ConsumerKind, DecodesEachDocumentKindOnceAndKnowsItsFamily) {
    struct Row {
        std::string text;
        ConsumerKind kind;
        bool browser;
        bool profile;
    };
    const Row rows[] = {
        {"app", ConsumerKind::app, false, false},
        {"agent", ConsumerKind::agent, false, false},
        {"browser", ConsumerKind::browser, true, false},
        {"agent_profile", ConsumerKind::agentProfile, true, true},
        {"kept_profile", ConsumerKind::keptProfile, true, true},
        {"one_off_profile", ConsumerKind::oneOffProfile, true, true},
        {"agent_session", ConsumerKind::agentSession, false, false},
        // A newer engine's kind, a near miss and nothing at all: treated like an application.
        {"gpu_worker", ConsumerKind::other, false, false},
        {"Kept_Profile", ConsumerKind::other, false, false},
        {"", ConsumerKind::other, false, false},
    };
    for (const auto& row : rows) {
        const ConsumerKind kind = consumerKindFrom(row.text);
        EXPECT_EQ(kind, row.kind) << row.text;
        EXPECT_EQ(isBrowserKind(kind), row.browser) << row.text;
        EXPECT_EQ(isProfileKind(kind), row.profile) << row.text;
        // Several texts decode to other, gpu_worker and Kept_Profile among them, so their spelling
        // is lost and cannot be compared on the way back. The text for other is checked once after
        // the loop.
        if (kind != ConsumerKind::other) {
            EXPECT_EQ(consumerKindText(kind), row.text);
        }
    }
    EXPECT_EQ(consumerKindText(ConsumerKind::other), "");
}

}  // namespace
}  // namespace tarnwick
