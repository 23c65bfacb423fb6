/*
 * Checks small shared helpers: UUID text, times counted from 2001, stall level names and
 * whole-file replacement.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "common/atomic_file.h"
#include "common/reference_date.h"
#include "common/stall_level.h"
#include "common/uuid.h"

namespace tarnwick {
namespace {

TEST(Uuid, ParsesBothCasesAndWritesUpperCase) {
    auto u = Uuid::parse("0f8fad5b-d9cb-469f-a165-70867728950e");
    ASSERT_TRUE(u);
    EXPECT_EQ(u->toString(), "0F8FAD5B-D9CB-469F-A165-70867728950E");
    for (const char* bad :
         {"", "0f8fad5b-d9cb-469f-a165-70867728950", "0f8fad5bxd9cb-469f-a165-70867728950e",
          "0f8fad5b-d9cb-469f-a165-70867728950g", "{0f8fad5b-d9cb-469f-a165-70867728950e}"}) {
        EXPECT_FALSE(Uuid::parse(bad)) << bad;
    }
    auto r = Uuid::random();
    EXPECT_EQ(Uuid::parse(r.toString()), r);
    // Index 14 is the first digit of the third group, after 8 + 1 + 4 + 1 characters. It holds the
    // UUID version, 4 for random ones.
    EXPECT_EQ(r.toString()[14], '4');
}

TEST(ReferenceDate, CountsFrom2001) {
    // WallTime{} is the start of 1970, which is 11,323 days of 86,400 s before 2001.
    EXPECT_DOUBLE_EQ(secondsSince2001(WallTime{}), -978307200.0);
    EXPECT_DOUBLE_EQ(secondsSince2001(fromSecondsSince2001(12.25)), 12.25);
    // Absurd stored values stay defined.
    (void)fromSecondsSince2001(1e300);
    (void)fromSecondsSince2001(-1e300);
}

TEST(StallLevel, MapsEngineAndStoredTexts) {
    EXPECT_EQ(stallLevelFromEngine("Critical"), StallLevel::critical);
    EXPECT_EQ(stallLevelFromEngine("Warn"), StallLevel::warn);
    // Engine texts match by exact case and anything unknown falls back to ok, whereas the stored
    // form reports an unaccepted text as nullopt.
    EXPECT_EQ(stallLevelFromEngine("warn"), StallLevel::ok);
    EXPECT_EQ(parseStoredStallLevel("ok"), std::nullopt);
    EXPECT_EQ(parseStoredStallLevel("Critical"), StallLevel::critical);
    EXPECT_EQ(storedName(StallLevel::warn), "Warn");
}

TEST(AtomicFile, CreatesFolderAndReplacesWhole) {
    auto dir =
        std::filesystem::temp_directory_path() / ("pellmark-atomic-" + Uuid::random().toString());
    auto file = dir / "sub" / "x.json";
    // The call returns an error text or nothing, so false means success. The folder "sub" does not
    // exist yet and is created by the write.
    EXPECT_FALSE(writeFileAtomically(file, "one"));
    EXPECT_EQ(readWholeFile(file), "one");
    EXPECT_FALSE(writeFileAtomically(file, "two"));
    EXPECT_EQ(readWholeFile(file), "two");
    // A single entry shows that no temporary file stays beside the target after two writes.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "sub"), {}), 1);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tarnwick
