/*
 * Feeds hand-built bytes to the decoders for data from the macOS kernel, so they can be checked
 * without making the calls. Three tables cover process-argument buffers, the swap usage structure
 * and page counts turned into bytes. Much of the input is damaged: from a cut argument buffer the
 * whole strings are kept, a swap structure that is too short gives no value, and sums that
 * overflow stop at the largest number.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "platform/darwin/memory_layouts.h"
#include "platform/darwin/procargs.h"

namespace tarnwick {
namespace {

using namespace std::string_literals;

// `n` in host byte order, the way the kernel writes argc and the swap sizes.
template <typename T>
std::string host_bytes(T n) {
    // Copies the bytes as they lie in memory, so the buffer follows the byte order of the machine
    // running the test.
    std::string s(sizeof n, '\0');
    std::memcpy(s.data(), &n, sizeof n);
    return s;
}

// A buffer holds a 4-byte argc, the executable's path, NUL padding and then NUL-terminated
// strings, of which the first argc are arguments and the rest environment. An empty first argument
// would look just like padding, so only later empty ones can be kept.
TEST(DarwinLayouts, ProcArgs2Buffers) {
    struct Row {
        const char* what;
        std::string buffer;
        // False only where argc is incomplete or negative. A buffer cut after argc still parses
        // and gives the strings that arrived whole.
        bool parsed;
        std::string exec_path;
        std::vector<std::string> argv;
        std::vector<std::string> environment;
    };
    const std::string chrome = "/Applications/Google Chrome.app/Contents/MacOS/Google Chrome";
    // The s suffix keeps the NULs inside the literals; a plain literal would end at the first one.
    // argc is only an upper limit: with the largest int32 and just "a" and "b" present, argv holds
    // those two. A last piece without its NUL, such as "--user-data-di", is dropped because its
    // end is unknown.
    const Row rows[] = {
        {"padded to a word, then arguments and environment",
         host_bytes<std::int32_t>(3) + "/usr/local/bin/node\0\0\0\0\0"s +
             "node\0/Users/ann/app/server.js\0--port=3000\0"s +
             "HOME=/Users/ann\0PATH=/usr/bin:/bin\0"s,
         true,
         "/usr/local/bin/node",
         {"node", "/Users/ann/app/server.js", "--port=3000"},
         {"HOME=/Users/ann", "PATH=/usr/bin:/bin"}},
        {"spaces stay inside one argument; the environment stops at an empty string",
         host_bytes<std::int32_t>(2) + chrome + "\0\0"s + chrome +
             "\0--user-data-dir=/tmp/x y\0LANG=C\0\0executable_path=x\0"s,
         true,
         chrome,
         {chrome, "--user-data-dir=/tmp/x y"},
         {"LANG=C"}},
        {"empty arguments after the first are kept",
         host_bytes<std::int32_t>(3) + "/bin/sh\0sh\0\0-c\0"s,
         true,
         "/bin/sh",
         {"sh", "", "-c"},
         {}},
        {"no padding, no environment, no final NUL after the arguments",
         host_bytes<std::int32_t>(1) + "/sbin/launchd\0/sbin/launchd\0"s,
         true,
         "/sbin/launchd",
         {"/sbin/launchd"},
         {}},
        {"argc 0",
         host_bytes<std::int32_t>(0) + "/usr/libexec/x\0\0\0A=1\0"s,
         true,
         "/usr/libexec/x",
         {},
         {"A=1"}},
        {"cut inside an argument: the piece is dropped",
         host_bytes<std::int32_t>(3) + "/usr/bin/python3\0python3\0--user-data-di"s,
         true,
         "/usr/bin/python3",
         {"python3"},
         {}},
        {"cut inside an environment string",
         host_bytes<std::int32_t>(1) + "/a\0a\0B=2\0C="s,
         true,
         "/a",
         {"a"},
         {"B=2"}},
        {"argc larger than the strings present",
         host_bytes<std::int32_t>(std::numeric_limits<std::int32_t>::max()) + "/a\0a\0b\0"s,
         true,
         "/a",
         {"a", "b"},
         {}},
        {"cut inside the exec path", host_bytes<std::int32_t>(1) + "/usr/bi"s, true, "", {}, {}},
        {"only argc", host_bytes<std::int32_t>(1), true, "", {}, {}},
        {"padding to the end",
         host_bytes<std::int32_t>(2) + "/a\0\0\0\0\0\0\0\0"s,
         true,
         "/a",
         {},
         {}},
        {"invalid UTF-8 passes as bytes",
         host_bytes<std::int32_t>(1) + "/x\xff\0x\xff\0"s,
         true,
         "/x\xff",
         {"x\xff"},
         {}},
        {"negative argc", host_bytes<std::int32_t>(-1) + "/a\0a\0"s, false, "", {}, {}},
        {"shorter than argc", "\x01\x00"s, false, "", {}, {}},
        {"empty", "", false, "", {}, {}},
    };
    for (const auto& r : rows) {
        const auto args = parse_procargs2(r.buffer);
        ASSERT_EQ(args.has_value(), r.parsed) << r.what;
        // A rejected buffer has no fields to compare, and reading through the empty optional would
        // be undefined.
        if (!args) continue;
        EXPECT_EQ(args->exec_path, r.exec_path) << r.what;
        EXPECT_EQ(args->argv, r.argv) << r.what;
        EXPECT_EQ(args->environment, r.environment) << r.what;
    }
}

TEST(DarwinLayouts, SwapUsageStructure) {
    const std::uint64_t gib = 1ull << 30;
    // Three 64-bit sizes in the order total, available, used, then a 32-bit page size and a 32-bit
    // flag: 32 bytes, of which the first 24 are enough to decode.
    const auto xsw = [](std::uint64_t total, std::uint64_t avail, std::uint64_t used) {
        return host_bytes(total) + host_bytes(avail) + host_bytes(used) +
               host_bytes<std::uint32_t>(16384) + host_bytes<std::uint32_t>(1);
    };
    struct Row {
        const char* what;
        std::string bytes;
        std::optional<SwapBytes> swap;
    };
    // In the first row 2 GiB minus 0.5 GiB gives 1.5 GiB, whatever the used field says. Available
    // above total gives 0 instead of wrapping round. The used field must still be present in full:
    // 24 bytes decode, 23 do not.
    const Row rows[] = {
        {"used is total minus available, not the used field", xsw(2 * gib, gib / 2, 7),
         SwapBytes{2 * gib, 3 * gib / 2}},
        {"no swap", xsw(0, 0, 0), SwapBytes{0, 0}},
        {"available above total", xsw(gib, 2 * gib, 0), SwapBytes{gib, 0}},
        {"the three sizes without page size and flag", xsw(gib, gib, 0).substr(0, 24),
         SwapBytes{gib, 0}},
        {"cut inside the used size", xsw(gib, 0, gib).substr(0, 23), std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& r : rows) EXPECT_EQ(decode_xsw_usage(r.bytes), r.swap) << r.what;
}

TEST(DarwinLayouts, PageCountsToBytes) {
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    struct Row {
        VmPageCounts pages;
        std::uint64_t page_bytes;
        std::uint64_t used_bytes;
    };
    // In the last row max / 16384 + 1 is 2^50 pages; times 2^14 bytes that is 2^64, one more than
    // 64 bits can hold.
    const Row rows[] = {
        // 16 KiB pages on Apple silicon: 301762 + 161084 + 262144 + 2514 pages.
        {{301762, 161084, 262144, 2514}, 16384, 727504ull * 16384},
        {{301762, 161084, 262144, 2514}, 4096, 727504ull * 4096},  // Intel
        {{0, 0, 0, 0}, 16384, 0},
        {{1, 1, 1, 1}, 0, 0},
        {{max, 1, 0, 0}, 1, max},                  // the sum saturates
        {{max / 16384 + 1, 0, 0, 0}, 16384, max},  // the product saturates
    };
    for (const auto& r : rows) {
        EXPECT_EQ(used_memory_bytes(r.pages, r.page_bytes), r.used_bytes) << r.pages.active;
    }
    // 2^18 pages of 2^14 bytes are 2^32 bytes, or 4096 MiB. A product taken in 32 bits would give
    // 0.
    EXPECT_EQ(pages_to_bytes(262144, 16384) >> 20, 4096u);
}

}  // namespace
}  // namespace tarnwick
