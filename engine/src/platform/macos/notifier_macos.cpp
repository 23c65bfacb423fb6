// Desktop notifications on macOS: a one-line AppleScript run by osascript.
#include "platform/detached_launcher.h"
#include "platform/notifier.h"
#include "platform/osascript_notification.h"

namespace tarnwick {

namespace {

class OsascriptNotifier : public Notifier {
public:
    Result<bool> notify(const Notification& n) override {
        return launcher_.launch(osascript_notification_command(n));
    }

private:
    DetachedLauncher launcher_;
};

}  // namespace

std::unique_ptr<Notifier> make_notifier() { return std::make_unique<OsascriptNotifier>(); }

}  // namespace tarnwick
