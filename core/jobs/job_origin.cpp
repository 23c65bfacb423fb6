/*
 * Works out who made a background job from its label, program path, arguments and code signer, and
 * puts the answer into a few words. signaturePath names the file whose signature matters,
 * signerFromCodesign reduces codesign's text to one name, and classify takes that name as its
 * signer and tries its rules from top to bottom. The factories set the kind and the fields that
 * belong to it and leave the rest at their defaults, so two origins of the same sort compare
 * equal. summary then picks its wording by kind.
 */
#include "jobs/job_origin.h"

#include <array>

#include "actions/process_location.h"
#include "common/text_pieces.h"

namespace tarnwick {
namespace {

// The closing slash keeps a prefix from matching half a folder name: "/bin/" does not match
// "/binaries/tool". "/usr/local/" is absent on purpose of the rules below, where classify counts
// it as Homebrew.
constexpr std::array<std::string_view, 6> kSystemLocations = {
    "/System/", "/usr/libexec/", "/usr/sbin/", "/usr/bin/", "/bin/", "/sbin/"};

// Besides the interpreters, the wrappers that run another program or script.
constexpr std::array<std::string_view, 5> kWrappers = {"env", "osascript", "caffeinate", "nice",
                                                       "arch"};

// The name itself, or the name followed only by digits and dots (python3.12).
bool namesHost(std::string_view name, std::string_view host) {
    // An exact match leaves an empty rest, for which find_first_not_of also returns npos. "nice"
    // therefore passes, while "envoy" leaves "oy" after "env" and fails.
    return name.starts_with(host) &&
           name.substr(host.size()).find_first_not_of("0123456789.") == std::string_view::npos;
}

bool inSystemLocation(std::string_view program) {
    for (auto location : kSystemLocations) {
        if (program.starts_with(location)) return true;
    }
    return false;
}

// The size test must come first, as it keeps the index home.size() in range. The slash test tells
// "/Users/me/run.sh" from "/Users/me2/run.sh", and the home folder itself does not count. `home`
// has to come without a closing slash, or the character tested is the one after it.
bool inHome(std::string_view path, std::string_view home) {
    return path.size() > home.size() && path.starts_with(home) && path[home.size()] == '/';
}

// The bundle path before the first ".app/" ("/Applications/Foo.app"), if any.
std::optional<std::string_view> enclosingBundle(std::string_view program) {
    size_t at = program.find(".app/");
    if (at == std::string_view::npos) return std::nullopt;
    // Adding 4 keeps ".app" and drops the slash. As the first match is taken, a helper bundle
    // nested in Foo.app yields the outer Foo.app. The result is a view into `program` and must not
    // outlive it.
    return program.substr(0, at + 4);
}

std::string withSigner(std::string head, const std::optional<std::string>& signer) {
    return signer ? head + ", signed by " + *signer : head + ", unsigned";
}

}  // namespace

JobOrigin JobOrigin::app(std::string name, std::optional<std::string> signer) {
    JobOrigin o;
    o.kind = Kind::app;
    o.name = std::move(name);
    o.signer = std::move(signer);
    return o;
}

JobOrigin JobOrigin::home(std::string path, bool script) {
    JobOrigin o;
    o.kind = Kind::home;
    o.path = std::move(path);
    o.script = script;
    return o;
}

JobOrigin JobOrigin::binary(std::string path, std::optional<std::string> signer) {
    JobOrigin o;
    o.kind = Kind::binary;
    o.path = std::move(path);
    o.signer = std::move(signer);
    return o;
}

JobOrigin JobOrigin::apple() {
    JobOrigin o;
    o.kind = Kind::apple;
    return o;
}

JobOrigin JobOrigin::homebrew() {
    JobOrigin o;
    o.kind = Kind::homebrew;
    return o;
}

JobOrigin JobOrigin::yours() {
    JobOrigin o;
    o.kind = Kind::yours;
    return o;
}

JobOrigin JobOrigin::package(std::string name) {
    JobOrigin o;
    o.kind = Kind::package;
    o.name = std::move(name);
    return o;
}

// The package goes into `name`, where summary looks for it.
JobOrigin JobOrigin::operatingSystem(std::string package) {
    JobOrigin o;
    o.kind = Kind::operatingSystem;
    o.name = std::move(package);
    return o;
}

JobOrigin JobOrigin::unpackaged(std::string program) {
    JobOrigin o;
    o.kind = Kind::unpackaged;
    o.path = std::move(program);
    return o;
}

bool JobOrigin::isScriptHost(std::string_view program) {
    // Folder and letter case are dropped before comparing, so "/opt/tools/Python3.12" is tested as
    // "python3.12".
    const std::string name = toLowerAscii(lastPathComponent(program));
    if (ProcessLocation::isInterpreterName(name)) return true;
    for (auto host : kWrappers) {
        if (namesHost(name, host)) return true;
    }
    return false;
}

std::optional<std::string> JobOrigin::homeScript(std::string_view program,
                                                 const std::vector<std::string>& arguments,
                                                 std::string_view home) {
    if (!isScriptHost(program)) return std::nullopt;
    // Element 0 is by convention the program's own name, so the search starts after it.
    for (size_t i = 1; i < arguments.size(); ++i) {
        std::string_view argument = arguments[i];
        size_t start = 0;
        // Cuts the argument at spaces and quotes, so that a path inside a shell command is found:
        // "exec '/Users/me/run.sh'" gives "exec", two empty pieces around the path, and the path
        // itself, which is returned. A start equal to the size is still valid for substr and gives
        // an empty piece, which inHome rejects; the next start lies past the size and ends the
        // loop.
        while (start <= argument.size()) {
            size_t end = argument.find_first_of(" '\"", start);
            if (end == std::string_view::npos) end = argument.size();
            std::string_view part = argument.substr(start, end - start);
            if (inHome(part, home)) return std::string(part);
            start = end + 1;
        }
    }
    return std::nullopt;
}

JobOrigin JobOrigin::classify(std::string_view label, std::string_view program,
                              const std::vector<std::string>& arguments, std::string_view home,
                              const std::optional<std::string>& signer) {
    if (label.starts_with("com.apple.")) return apple();
    // Has to precede the system test: a job that runs "/bin/sh /Users/me/run.sh" would otherwise
    // be credited to Apple because of its shell. The qualified name is needed because the
    // parameter `home` hides the factory.
    if (auto script = homeScript(program, arguments, home)) return JobOrigin::home(*script, true);
    // The `signer` argument is ignored here, which fits signaturePath returning nothing for these
    // programs.
    if (inSystemLocation(program)) return binary(std::string(program), "Apple");
    if (auto bundle = enclosingBundle(program)) {
        // Cutting the last 4 characters removes ".app": "/Applications/Foo.app" becomes
        // "/Applications/Foo", and its last component is "Foo".
        std::string_view bundleName = lastPathComponent(bundle->substr(0, bundle->size() - 4));
        return app(std::string(bundleName), signer);
    }
    if (program.starts_with("/opt/homebrew/") || program.starts_with("/usr/local/") ||
        label.starts_with("homebrew.mxcl.")) {
        return homebrew();
    }
    if (inHome(program, home)) return JobOrigin::home(std::string(program), false);
    return binary(std::string(program), signer);
}

std::optional<std::string> JobOrigin::signaturePath(std::string_view label,
                                                    std::string_view program,
                                                    std::string_view home) {
    // For an Apple label or a system program, classify reaches its answer without reading the
    // signer.
    if (label.starts_with("com.apple.") || inSystemLocation(program) || inHome(program, home)) {
        return std::nullopt;
    }
    // The whole bundle stands in for the executable: "/Applications/Foo.app/Contents/MacOS/foo"
    // gives "/Applications/Foo.app".
    if (auto bundle = enclosingBundle(program)) return std::string(*bundle);
    return std::string(program);
}

std::optional<std::string> JobOrigin::signerFromCodesign(std::string_view codesignText) {
    bool adhoc = false;
    for (std::string_view raw : splitLines(codesignText)) {
        std::string_view line = trim(raw);
        if (line.starts_with("Authority=")) {
            // "Authority=" is 10 characters long. codesign lists the certificate chain from the
            // signer up to the root, so the first such line decides. "Developer ID Application:
            // Example (AB12)" becomes "Example (AB12)"; a name without ": " is kept whole.
            std::string_view authority = line.substr(10);
            size_t colon = authority.find(": ");
            if (colon != std::string_view::npos) return std::string(authority.substr(colon + 2));
            return std::string(authority);
        }
        // Only remembered, so that an authority on a later line still wins.
        if (line == "Signature=adhoc") adhoc = true;
    }
    if (adhoc) return std::string("ad hoc");
    return std::nullopt;
}

std::string JobOrigin::summary() const {
    switch (kind) {
        case Kind::app:
            return withSigner("App: " + name, signer);
        case Kind::home:
            return script ? "Script in your home folder" : "Program in your home folder";
        case Kind::binary:
            return withSigner(std::string(lastPathComponent(path)), signer);
        case Kind::apple:
            return "Apple";
        case Kind::homebrew:
            return "Homebrew";
        case Kind::yours:
            return "Your own unit";
        case Kind::package:
            return "Package " + name;
        case Kind::operatingSystem:
            return "Operating system (" + name + ")";
        case Kind::unpackaged:
            return std::string(lastPathComponent(path)) + ", from no package";
    }
    // Reached only if `kind` holds a value outside the enum. Leaving out a default case lets
    // compilers warn when a new kind has no text.
    return {};
}

}  // namespace tarnwick
