// Desktop notifications on Linux: notify-send, which speaks to the desktop's notification service.
#include <string>
#include <vector>

#include "platform/detached_launcher.h"
#include "platform/notifier.h"

namespace tarnwick {

namespace {

class NotifySendNotifier : public Notifier {
public:
    Result<bool> notify(const Notification& n) override {
        // "--" keeps a title or body that starts with "-" from reading as an option.
        const std::vector<std::string> argv = {
            "notify-send", n.level == Level::Critical ? "--urgency=critical" : "--urgency=normal",
            "--",          n.title,
            n.body,
        };
        return launcher_.launch(argv);
    }

private:
    DetachedLauncher launcher_;
};

}  // namespace

std::unique_ptr<Notifier> make_notifier() { return std::make_unique<NotifySendNotifier>(); }

}  // namespace tarnwick
