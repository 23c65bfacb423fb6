/*
 * Checks that parse_kept_profiles() splits a value at commas, trims the names, and gives an empty
 * list for an empty or badly encoded value.
 */
#include <gtest/gtest.h>

#include "classify/engine_env.h"

namespace tarnwick {
namespace {

TEST(KeptProfiles, SplitsTrimsAndDropsEmptyPieces) {
    struct Row {
        const char* value;
        std::vector<std::string> expected;
    };
    const Row rows[] = {
        {"", {}},
        {"work", {"work"}},
        {" work , play ,,", {"work", "play"}},
        {"\xff\xfe", {}},  // not UTF-8: as if unset
    };
    for (const auto& r : rows) EXPECT_EQ(parse_kept_profiles(r.value), r.expected) << r.value;
}

}  // namespace
}  // namespace tarnwick
