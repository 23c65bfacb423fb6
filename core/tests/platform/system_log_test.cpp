#include <gtest/gtest.h>

#include "platform/system_log.h"

namespace tarnwick {
namespace {

// Every line the system log receives starts with "[tarnwick]", so that one filter finds them all.
TEST(SystemLogText, EveryLineBeginsWithTheProgramTag) {
    struct Row {
        const char* category;
        const char* line;
        const char* expected;
    };
    const Row rows[] = {
        {"general", "[tarnwick] could not save stall ledger: disk full",
         "[tarnwick] could not save stall ledger: disk full"},
        {"general", "no tray on this desktop", "[tarnwick] no tray on this desktop"},
        {"destructive", "{\"event\":\"end\"}", "[tarnwick] destructive: {\"event\":\"end\"}"},
        {"destructive", "[tarnwick] end 42", "[tarnwick] destructive: end 42"},
        {"", "x", "[tarnwick] x"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(systemLogText(row.category, row.line), row.expected) << row.line;
    }
}

}  // namespace
}  // namespace tarnwick
