#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// Who made a background job, in the few words the background list shows.
struct JobOrigin {
    enum class Kind {
        app,
        home,
        binary,
        apple,
        homebrew,
        yours,
        package,
        operatingSystem,
        unpackaged
    };

    Kind kind = Kind::binary;
    std::string
        name;  // app: the bundle's name without ".app"; package, operatingSystem: the package
    std::string path;                   // home, binary: the program or script
    std::optional<std::string> signer;  // app, binary: who signed the code; nullopt when unsigned
    bool script = false;                // home: a script run by an interpreter

    static JobOrigin app(std::string name, std::optional<std::string> signer);
    static JobOrigin home(std::string path, bool script);
    static JobOrigin binary(std::string path, std::optional<std::string> signer);
    static JobOrigin apple();
    static JobOrigin homebrew();
    // Service units: the user's own unit; a unit file shipped by a package; one shipped by the
    // operating system's own packages (never acted on); a unit file no package owns.
    static JobOrigin yours();
    static JobOrigin package(std::string name);
    static JobOrigin operatingSystem(std::string package);
    static JobOrigin unpackaged(std::string program);

    // First match wins: Apple's label, a home script, a system program, an app bundle,
    // Homebrew, the home folder, any other binary.
    static JobOrigin classify(std::string_view label, std::string_view program,
                              const std::vector<std::string>& arguments, std::string_view home,
                              const std::optional<std::string>& signer);
    // The script a script host runs from the home folder, if any.
    static std::optional<std::string> homeScript(std::string_view program,
                                                 const std::vector<std::string>& arguments,
                                                 std::string_view home);
    // The file whose code signature tells who made the job; nullopt when no check is needed.
    static std::optional<std::string> signaturePath(std::string_view label,
                                                    std::string_view program,
                                                    std::string_view home);
    // The signer "codesign -dvv" names on standard error; "ad hoc" for ad-hoc signatures.
    static std::optional<std::string> signerFromCodesign(std::string_view codesignText);
    // True for interpreters and wrappers that run another file (python3.12, env, nice, ...).
    static bool isScriptHost(std::string_view program);

    std::string summary() const;

    friend bool operator==(const JobOrigin&, const JobOrigin&) = default;
};

}  // namespace tarnwick
