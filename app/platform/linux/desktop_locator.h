#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "app/platform/locator.h"

namespace tarnwick {

// Locate on a freedesktop desktop. A process with one of this application's windows is brought
// forward (other programs' windows cannot be raised from here, so their executable or script is
// revealed instead); a file is revealed in the file manager (revealInFileManager).
class DesktopLocator final : public Locator {
public:
    struct Hooks {
        // Shows the file at `path` selected in the file manager.
        std::function<void(const QString& path)> reveal;
        std::function<void()> raiseOwnWindow;
        std::function<void()> beep;
    };

    DesktopLocator(std::shared_ptr<const ProcessFacts> facts, Pid selfPid, Hooks hooks);
    // The real hooks: the file manager, the active window and the system beep.
    static Hooks desktopHooks();

    void open(const std::vector<Pid>& pids) override;

private:
    std::shared_ptr<const ProcessFacts> facts_;
    Pid selfPid_;
    Hooks hooks_;
};

}  // namespace tarnwick
