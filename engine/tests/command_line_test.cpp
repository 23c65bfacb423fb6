#include <gtest/gtest.h>

#include "collect/command_line.h"

namespace tarnwick {
namespace {

TEST(CommandLine, NormalizesWhiteSpace) {
    struct Row {
        const char* in;
        const char* out;
    };
    const Row rows[] = {
        {"", ""},
        {"   ", ""},
        {"  a   b\t\tc\n", "a b c"},
        {"a\xC2\xA0"
         "b",
         "a b"},  // no-break space
        {"a\xE3\x80\x80"
         "b",
         "a b"},  // ideographic space
        {"a\xE2\x80\x8B"
         "b",
         "a\xE2\x80\x8B"
         "b"},  // zero-width space is not white space
        {"caf\xC3\xA9  \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},
    };
    for (const auto& r : rows) EXPECT_EQ(normalize_white_space(r.in), r.out) << r.in;
}

TEST(CommandLine, RedactsSecretsBeforeAnAt) {
    struct Row {
        const char* in;
        const char* out;
    };
    const Row rows[] = {
        {"psql postgres://admin:s3cr3tpw@db.local/app", "psql postgres://admin:***@db.local/app"},
        {"redis://u:abc@host", "redis://u:abc@host"},              // three characters stay
        {"mail someone@example.com", "mail someone@example.com"},  // no colon before the @
        {"x://user:my secret@host", "x://user:my secret@host"},    // a space in the secret
        {"x://:token1234@host", "x://:***@host"},                  // empty user name
        {"a://u:pw1234@h b://v:pw5678@k", "a://u:***@h b://v:***@k"},
        {"a://u:pw1234@@h", "a://u:***@@h"},
        {"--url=amqp://guest:guestpass@rabbit:5672/", "--url=amqp://guest:***@rabbit:5672/"},
        // The scan moves past characters that cannot be in a user name and still finds the
        // secret: it is never shown.
        {"x://us!er:secret12@host", "x://us!er:***@host"},
        {"no at sign: here", "no at sign: here"},
        {"trailing:@", "trailing:@"},
    };
    for (const auto& r : rows) EXPECT_EQ(redact_credentials(r.in), r.out) << r.in;
}

TEST(CommandLine, CapsAtTwoHundredScalarValues) {
    const std::string exactly(200, 'a');
    EXPECT_EQ(cap_command_line(exactly), exactly);
    const std::string longer(201, 'a');
    EXPECT_EQ(cap_command_line(longer), std::string(197, 'a') + "...");
    // Multi-byte characters count once each and are never cut in half.
    std::string wide;
    for (int i = 0; i < 201; ++i) wide += "\xC3\xA9";
    std::string expected;
    for (int i = 0; i < 197; ++i) expected += "\xC3\xA9";
    EXPECT_EQ(cap_command_line(wide), expected + "...");
}

TEST(CommandLine, CleansArgumentVectors) {
    struct Row {
        std::vector<std::string> argv;
        std::string out;
    };
    const std::string pad(300, 'x');
    const Row rows[] = {
        {{}, ""},
        {{"/usr/bin/top"}, "/usr/bin/top"},
        {{"node", "  server.js ", "", "--port", "80"}, "node server.js --port 80"},
        {{"bad\xFFname", "ok"}, "bad\xEF\xBF\xBDname ok"},
        // A flag cut off by the cap is appended again.
        {{"/opt/chrome", pad, "--headless=new"},
         "/opt/chrome " + std::string(185, 'x') + "... --headless=new"},
        {{"/opt/chrome", pad, "--user-data-dir=/tmp/p 1"},
         "/opt/chrome " + std::string(185, 'x') + "... --user-data-dir=/tmp/p 1"},
        // A flag still visible is not repeated.
        {{"/opt/chrome", "--headless", pad},
         "/opt/chrome --headless " + std::string(174, 'x') + "..."},
    };
    for (const auto& r : rows) EXPECT_EQ(clean_command_line(r.argv), r.out);
}

TEST(CommandLine, EnormousArgumentVectorsStayLinear) {
    // Two megabytes of colons and no "@" would be quadratic for a naive scan.
    std::vector<std::string> argv = {"tool", std::string(2 << 20, ':'), "x@y"};
    const std::string cmd = clean_command_line(argv);
    EXPECT_EQ(cmd.size(), 200u);
    EXPECT_TRUE(cmd.ends_with("..."));
}

// Any user may start a process with a megabyte of profile arguments: the cleaned line stays the
// head of the line plus a few carried arguments, so every engine run stays cheap.
TEST(CommandLine, HostileProfileArgumentsCarryOnlyAFew) {
    std::vector<std::string> argv = {"/opt/chrome"};
    for (int i = 0; i < 60000; ++i) argv.push_back("--user-data-dir=/tmp/p" + std::to_string(i));
    const std::string cmd = clean_command_line(argv);
    EXPECT_TRUE(cmd.starts_with("/opt/chrome --user-data-dir=/tmp/p0 "));
    EXPECT_LT(cmd.size(), 200u + 4 * 32);
    std::vector<std::string> giant = {"/opt/chrome",
                                      "--user-data-dir=/" + std::string(1 << 20, 'a'),
                                      "--user-data-dir=/tmp/real"};
    const std::string carried = clean_command_line(giant);
    EXPECT_TRUE(carried.ends_with("... --user-data-dir=/tmp/real")) << carried.substr(0, 80);
}

}  // namespace
}  // namespace tarnwick
