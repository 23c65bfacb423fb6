/*
 * Checks how a job's origin is worked out from its label, program path, arguments and signer,
 * along with the steps around it: recognising script hosts, picking the file whose signature
 * matters, and reading the signer from codesign output. The signer is passed to classify as plain
 * text, so the tables can try out combinations without signed programs. The rows also fix which
 * rule wins, such as a com.apple label over a home folder path, or a script over the interpreter
 * that runs it.
 */
#include <gtest/gtest.h>

#include "jobs/job_origin.h"
#include "tests/support/fixtures.h"

namespace tarnwick {
namespace {

using Args = std::vector<std::string>;
// Home paths must match on a whole folder name: /Users/u2/bin/tool shares the leading characters
// but is not inside this folder.
const std::string kHome = "/Users/u";

TEST(JobOrigin, ClassifiesByLabelAndCommandLine) {
    struct Row {
        const char* label;
        const char* program;
        // The list starts with the program's own name, as argv does. That is why a script path
        // standing alone in first place is not taken as the script being run.
        Args arguments;
        // Empty means no signer is known. The python3 in /usr/bin is then still credited to Apple,
        // while the tool in /Users/u2/bin is called unsigned.
        std::optional<std::string> signer;
        JobOrigin expected;
        const char* summary;
    };
    // Shell text after -c or -lc is cut down to its first path without quotes, so the row with
    // run.sh and later gives /Users/u/run.sh, and env is looked through to reach zsh. In nested
    // bundles the outermost app gives the name: Foo, not Helper.
    const std::vector<Row> rows = {
        {"com.apple.something", "/Users/u/bin/x", {}, "Someone", JobOrigin::apple(), "Apple"},
        {"com.example.backup",
         "/bin/sh",
         {"/bin/sh", "-c", "/Users/u/bin/backup.sh --quiet"},
         std::nullopt,
         JobOrigin::home("/Users/u/bin/backup.sh", true),
         "Script in your home folder"},
        {"com.example.quoted",
         "/usr/bin/env",
         {"env", "zsh", "-lc", "'/Users/u/run.sh' \"/Users/u/later\""},
         std::nullopt,
         JobOrigin::home("/Users/u/run.sh", true),
         "Script in your home folder"},
        {"com.example.py",
         "/usr/bin/python3",
         {"/usr/bin/python3", "/opt/x.py"},
         std::nullopt,
         JobOrigin::binary("/usr/bin/python3", "Apple"),
         "python3, signed by Apple"},
        {"com.example.first-arg",
         "/opt/homebrew/bin/python3.12",
         {"/Users/u/not-considered.py"},
         std::nullopt,
         JobOrigin::homebrew(),
         "Homebrew"},
        {"com.example.helper",
         "/Applications/Foo.app/Contents/Library/LoginItems/Helper.app/Contents/MacOS/Helper",
         {},
         "Foo Corp (X1)",
         JobOrigin::app("Foo", "Foo Corp (X1)"),
         "App: Foo, signed by Foo Corp (X1)"},
        {"com.example.unsigned-app",
         "/Applications/Bar Baz.app/Contents/MacOS/bar",
         {},
         std::nullopt,
         JobOrigin::app("Bar Baz", std::nullopt),
         "App: Bar Baz, unsigned"},
        {"homebrew.mxcl.redis",
         "/opt/homebrew/opt/redis/bin/redis-server",
         {},
         std::nullopt,
         JobOrigin::homebrew(),
         "Homebrew"},
        {"com.example.local", "/usr/local/bin/thing", {}, "X", JobOrigin::homebrew(), "Homebrew"},
        {"homebrew.mxcl.odd", "/srv/odd", {}, std::nullopt, JobOrigin::homebrew(), "Homebrew"},
        {"com.example.mine",
         "/Users/u/bin/tool",
         {},
         std::nullopt,
         JobOrigin::home("/Users/u/bin/tool", false),
         "Program in your home folder"},
        {"com.example.neighbour",
         "/Users/u2/bin/tool",
         {},
         std::nullopt,
         JobOrigin::binary("/Users/u2/bin/tool", std::nullopt),
         "tool, unsigned"},
        {"com.example.other",
         "/opt/example/daemon",
         {},
         "ad hoc",
         JobOrigin::binary("/opt/example/daemon", "ad hoc"),
         "daemon, signed by ad hoc"},
        {"com.example.node",
         "/Users/u/.nvm/bin/node",
         {"node", "/Users/u/app/server.js"},
         std::nullopt,
         JobOrigin::home("/Users/u/app/server.js", true),
         "Script in your home folder"},
        {"com.example.not-a-host",
         "/Users/u/bin/shellcheck",
         {"x", "/Users/u/y"},
         std::nullopt,
         JobOrigin::home("/Users/u/bin/shellcheck", false),
         "Program in your home folder"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        JobOrigin origin =
            JobOrigin::classify(row.label, row.program, row.arguments, kHome, row.signer);
        EXPECT_EQ(origin, row.expected);
        EXPECT_EQ(origin.summary(), row.summary);
    }
}

TEST(JobOrigin, KnowsScriptHosts) {
    // Only the file name counts, so a bare node matches. Case is ignored, as in ZSH, and a version
    // number may follow, as in python3.12. Wrappers such as env and nice belong here because they
    // run another program named in their arguments.
    for (const char* host :
         {"/usr/bin/python3.12", "/bin/sh", "/bin/ZSH", "/usr/bin/env", "/usr/bin/nice", "node",
          "/usr/bin/osascript", "/usr/bin/perl5.30", "/usr/bin/caffeinate"}) {
        EXPECT_TRUE(JobOrigin::isScriptHost(host)) << host;
    }
    // Names that merely begin like a host must not match, such as shasum with sh or nodemon with
    // node; otherwise their arguments would be searched for a script.
    for (const char* other :
         {"/usr/bin/python3-config", "/bin/shasum", "/usr/bin/nodemon", "", "/usr/bin/true"}) {
        EXPECT_FALSE(JobOrigin::isScriptHost(other)) << other;
    }
}

TEST(JobOrigin, ChoosesTheFileToCheckTheSignatureOf) {
    struct Row {
        const char* label;
        const char* program;
        std::optional<std::string> expected;
    };
    // The first three rows need no signature, because the label, the system folder or the home
    // folder already settles the origin. For a nested helper the outer bundle is chosen, the same
    // app that classify names.
    const std::vector<Row> rows = {
        {"com.apple.x", "/Applications/Foo.app/Contents/MacOS/Foo", std::nullopt},
        {"com.example.x", "/usr/libexec/thing", std::nullopt},
        {"com.example.x", "/Users/u/bin/tool", std::nullopt},
        {"com.example.x", "/Applications/Foo.app/Contents/Helper.app/Contents/MacOS/H",
         "/Applications/Foo.app"},
        {"com.example.x", "/opt/example/daemon", "/opt/example/daemon"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(JobOrigin::signaturePath(row.label, row.program, kHome), row.expected)
            << row.program;
    }
}

TEST(JobOrigin, ReadsTheSignerFromCodesign) {
    using testing::fixture;
    EXPECT_EQ(JobOrigin::signerFromCodesign(fixture("jobs/codesign_developer_id.txt")),
              "Example Corp (ABCDE12345)");
    EXPECT_EQ(JobOrigin::signerFromCodesign(fixture("jobs/codesign_adhoc.txt")), "ad hoc");
    EXPECT_EQ(JobOrigin::signerFromCodesign(fixture("jobs/codesign_unsigned.txt")), std::nullopt);
    // An authority line outranks the ad hoc mark even when it comes after it, and the spaces
    // around the name are trimmed.
    EXPECT_EQ(JobOrigin::signerFromCodesign("Signature=adhoc\n  Authority=Plain Name  \n"),
              "Plain Name");
    // No output means no signer, which is distinct from ad hoc, a signature that names nobody.
    EXPECT_EQ(JobOrigin::signerFromCodesign(""), std::nullopt);
}

}  // namespace
}  // namespace tarnwick
