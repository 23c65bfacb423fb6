/*
 * Builds the version text from two compile-time macros; an empty version wins over any build
 * number, while "1.2" with build "34" gives "1.2 (34)".
 */
#include "app/app_version.h"

namespace tarnwick {

QString composeAppVersion(const QString& shortVersion, const QString& build) {
    if (shortVersion.isEmpty()) return QStringLiteral("dev build");
    if (build.isEmpty()) return shortVersion;
    return shortVersion + QStringLiteral(" (") + build + QLatin1Char(')');
}

QString appVersion() {
    return composeAppVersion(QStringLiteral(PELLMARK_VERSION),
                             QStringLiteral(PELLMARK_BUILD_NUMBER));
}

}  // namespace tarnwick
