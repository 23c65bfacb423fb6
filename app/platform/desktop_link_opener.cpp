#include "app/platform/desktop_link_opener.h"

#include <QDesktopServices>
#include <QUrl>

namespace tarnwick {

void DesktopLinkOpener::open(const std::string& url, const std::optional<std::string>&) {
    const QUrl link(QString::fromStdString(url), QUrl::StrictMode);
    // Only web addresses: the archive is a file on disk, and a file: or custom-scheme address in
    // it must not become a way to start programs.
    if (!link.isValid() ||
        (link.scheme() != QLatin1String("http") && link.scheme() != QLatin1String("https"))) {
        return;
    }
    QDesktopServices::openUrl(link);
}

}  // namespace tarnwick
