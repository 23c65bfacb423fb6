#include <gtest/gtest.h>

#include "common/utf8.h"

namespace tarnwick {
namespace {

// Validation and replacement are tested with the shared reader (procfs/tests/utf8_test.cpp).
TEST(Utf8, CountsAndPrefixesScalarValues) {
    const std::string text = "a\xC3\xA9\xF0\x9F\x98\x80z";  // a é 😀 z
    EXPECT_EQ(scalar_count(text), 4u);
    EXPECT_EQ(prefix_bytes(text, 0), 0u);
    EXPECT_EQ(prefix_bytes(text, 2), 3u);
    EXPECT_EQ(prefix_bytes(text, 3), 7u);
    EXPECT_EQ(prefix_bytes(text, 10), text.size());
}

}  // namespace
}  // namespace tarnwick
