#include "jobs/plist_shape.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "jobs/job_plist.h"
#include "plist_bytes.h"

namespace tarnwick {
namespace {

// One object of a hand-made binary property list: a container (marker 0xA_ array, 0xD_
// dictionary) with references to other objects, or the raw bytes of a plain value.
struct BinaryObject {
    std::uint8_t kind = 0;  // 0xA array, 0xD dictionary; 0 for raw bytes
    std::vector<std::uint16_t> refs;
    std::string raw;
};

void putNumber(std::string& out, std::uint64_t value, int width) {
    for (int i = width - 1; i >= 0; --i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Two-byte references and four-byte offsets; counts above 14 get the format's size marker.
std::string binaryPlist(const std::vector<BinaryObject>& objects, std::uint64_t root = 0) {
    std::string out = "bplist00";
    std::vector<std::uint64_t> offsets;
    for (const BinaryObject& object : objects) {
        offsets.push_back(out.size());
        if (object.kind == 0) {
            out += object.raw;
            continue;
        }
        const std::size_t count = object.kind == 0xD ? object.refs.size() / 2 : object.refs.size();
        if (count < 15) {
            out.push_back(static_cast<char>((object.kind << 4) | count));
        } else {
            out.push_back(static_cast<char>((object.kind << 4) | 0x0F));
            out.push_back(static_cast<char>(0x12));  // a four-byte integer follows
            putNumber(out, count, 4);
        }
        for (std::uint16_t ref : object.refs) putNumber(out, ref, 2);
    }
    const std::uint64_t table = out.size();
    for (std::uint64_t offset : offsets) putNumber(out, offset, 4);
    out.append(6, '\0');
    out.push_back(4);  // offset size
    out.push_back(2);  // reference size
    putNumber(out, objects.size(), 8);
    putNumber(out, root, 8);
    putNumber(out, table, 8);
    return out;
}

BinaryObject text(const std::string& s) {
    std::string raw;
    if (s.size() < 15) {
        raw.push_back(static_cast<char>(0x50 | s.size()));
    } else {
        raw += "\x5F\x10";  // the length follows as a one-byte integer
        raw.push_back(static_cast<char>(s.size()));
    }
    return BinaryObject{0, {}, raw + s};
}

// {"Label": "x", "ProgramArguments": <object 3>} followed by `rest` from object 3 on. The
// arguments need not be strings: then "Program" is missing and the job is refused, but only by
// the reader, after the parse.
std::vector<BinaryObject> jobAround(std::vector<BinaryObject> rest) {
    std::vector<BinaryObject> objects = {
        {0xD, {1, 2, 4, 3}, {}},
        text("Label"),
        text("ProgramArguments"),
    };
    // Object 3 is the arguments array; object 4 the label's value.
    objects.push_back(rest.front());
    objects.push_back(text("x"));
    for (std::size_t i = 1; i < rest.size(); ++i) objects.push_back(rest[i]);
    return objects;
}

TEST(PlistShape, RefusesWhatWouldTakeTheParserDown) {
    // Arrays 3, 5, 6, ... each holding the next one twice: 2^40 values in a few hundred bytes.
    std::vector<BinaryObject> doubling;
    for (std::uint16_t i = 0; i < 40; ++i) {
        const std::uint16_t next = i == 39 ? 4 : static_cast<std::uint16_t>(5 + i);
        doubling.push_back(BinaryObject{0xA, {next, next}, {}});
    }
    const std::string blowUp = binaryPlist(jobAround(doubling));
    ASSERT_LT(blowUp.size(), 512u);

    // Arrays inside arrays, 100 deep in binary and 200 000 deep in XML.
    std::vector<BinaryObject> chain;
    for (std::uint16_t i = 0; i < 100; ++i) {
        chain.push_back(i == 99 ? text("a")
                                : BinaryObject{0xA, {static_cast<std::uint16_t>(5 + i)}, {}});
    }
    std::string deepXml =
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Label</key>"
        "<string>x</string><key>ProgramArguments</key>";
    for (int i = 0; i < 200000; ++i) deepXml += "<array>";
    for (int i = 0; i < 200000; ++i) deepXml += "</array>";
    deepXml += "</dict></plist>";
    deepXml.resize(std::min<std::size_t>(deepXml.size(), 1u << 20));

    // An array that holds itself.
    const std::string loop = binaryPlist(jobAround({BinaryObject{0xA, {3}, {}}}));

    struct Row {
        const char* name;
        std::string bytes;
        const char* problem;
    };
    const std::vector<Row> rows = {
        {"shared references", blowUp, "holds more than 250000 values"},
        {"deep binary", binaryPlist(jobAround(chain)), "nested deeper than 64"},
        {"deep XML", deepXml, "nested deeper than 64"},
        {"a loop", loop, "refers to itself"},
        {"over 1 MiB", testing::binaryJob("x", {std::string((1u << 20) + 1, 'a')}, false),
         "larger than 1048576 bytes"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(plistShapeProblem(row.bytes), row.problem);
        EXPECT_EQ(JobPlist::read(row.bytes, "/p.plist", JobScope::user), std::nullopt);
    }
}

TEST(PlistShape, LetsEveryOrdinaryJobThrough) {
    // 62 levels of arrays under the dictionary and a string at the bottom: 64 levels, the
    // deepest that passes.
    std::vector<BinaryObject> chain;
    for (std::uint16_t i = 0; i < 63; ++i) {
        chain.push_back(i == 62 ? text("a")
                                : BinaryObject{0xA, {static_cast<std::uint16_t>(5 + i)}, {}});
    }
    std::string deepXml =
        "<plist version=\"1.0\"><dict><key>Label</key><string>x</string>"
        "<key>Program</key><string>/bin/true</string><key>Deep</key>";
    for (int i = 0; i < 62; ++i) deepXml += "<array>";
    deepXml += "<string>a</string>";
    for (int i = 0; i < 62; ++i) deepXml += "</array>";
    deepXml += "<!-- <array><array> --><key>Note</key><string><![CDATA[<array>]]></string>";
    deepXml += "<key>Empty</key><array/></dict></plist>";

    struct Row {
        const char* name;
        std::string bytes;
        bool isJob = true;
    };
    const std::vector<Row> rows = {
        {"binary job", testing::binaryJob("com.example.job", {"/bin/job", "--flag"}, true)},
        {"one shared string, referred to twice",
         binaryPlist(jobAround({BinaryObject{0xA, {5, 5}, {}}, text("same")}))},
        // Arguments that are no strings: no job, but only the reader says so.
        {"binary at the depth limit", binaryPlist(jobAround(chain)), false},
        {"XML at the depth limit, with comments and CDATA", deepXml},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(plistShapeProblem(row.bytes), std::nullopt);
        EXPECT_EQ(JobPlist::read(row.bytes, "/p.plist", JobScope::user).has_value(), row.isJob);
    }
}

TEST(PlistShape, ReadsAHundredThousandArgumentsInOrder) {
    std::vector<std::string> arguments;
    for (int i = 0; i < 100000; ++i) arguments.push_back("a" + std::to_string(i % 1000));
    const std::string bytes = testing::binaryJob("com.example.many", arguments, false);
    ASSERT_LT(bytes.size(), 1u << 20);
    const auto job = JobPlist::read(bytes, "/p.plist", JobScope::user);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->arguments, arguments);
    EXPECT_EQ(job->program, "a0");
}

TEST(PlistShape, SurvivesDamagedBinaryTables) {
    const std::string good = testing::binaryJob("com.example.job", {"/bin/job"}, true);
    // Every single byte of the trailer and the offset table set to 0xFF in turn.
    for (std::size_t i = good.size() > 64 ? good.size() - 64 : 8; i < good.size(); ++i) {
        std::string bad = good;
        bad[i] = static_cast<char>(0xFF);
        (void)plistShapeProblem(bad);
        (void)JobPlist::read(bad, "/p.plist", JobScope::user);
    }
    EXPECT_EQ(plistShapeProblem("bplist00"), "too short");
}

}  // namespace
}  // namespace tarnwick
