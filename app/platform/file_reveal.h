#pragma once

#include <QString>

namespace tarnwick {

// Shows a file selected in a file manager window: the freedesktop FileManager1 ShowItems call on
// the session bus, else the folder that holds it opened with the default handler.
void revealInFileManager(const QString& path);

}  // namespace tarnwick
