#pragma once

#include "core/tabs/tab_sweeper.h"

namespace tarnwick {

// Opens addresses through the desktop's default handler. The desktop picks the browser; there is
// no way to ask for one by bundle identifier here, so that preference is not used.
class DesktopLinkOpener final : public LinkOpener {
public:
    void open(const std::string& url, const std::optional<std::string>& bundleIdentifier) override;
};

}  // namespace tarnwick
