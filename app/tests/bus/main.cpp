// The tests that talk D-Bus run on a private session bus of their own: before anything else the
// binary starts itself again under dbus-run-session, so a desktop's real notification server is
// never reached, and CI needs no bus of its own.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "support/test_application.h"

int main(int argc, char** argv) {
    if (std::getenv("PELLMARK_PRIVATE_BUS") == nullptr) {
        ::setenv("PELLMARK_PRIVATE_BUS", "1", 1);
        std::vector<char*> args;
        args.push_back(const_cast<char*>("dbus-run-session"));
        args.push_back(const_cast<char*>("--"));
        // The running binary itself, whatever argv[0] says.
        static char self[4096];
        const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
        if (n <= 0) return 1;
        self[n] = '\0';
        args.push_back(self);
        for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
        args.push_back(nullptr);
        ::execvp("dbus-run-session", args.data());
        std::perror("dbus-run-session");
        return 1;
    }
    return tarnwick::test::runWithApplication(argc, argv);
}
