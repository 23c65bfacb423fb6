#pragma once

#include <QSettings>

namespace tarnwick {

// A QSettings file format that keeps every value's kind across runs, as the user defaults of the
// product's other versions do: one JSON object, booleans as booleans, whole numbers as integers,
// other numbers as numbers, texts as strings, lists of texts as arrays, dictionaries as objects,
// dates as {"$date": "<ISO 8601, UTC, milliseconds>"} and bytes as {"$data": "<Base64>"}.
// (The INI format would hand back "true" and "60" as texts the next time the file is read.)
QSettings::Format jsonSettingsFormat();

// The same encoding as free functions, for tests.
// How deep arrays and objects may nest in a settings file that is read.
inline constexpr int kMaxSettingsDepth = 32;

bool readJsonSettings(QIODevice& device, QSettings::SettingsMap& map);
bool writeJsonSettings(QIODevice& device, const QSettings::SettingsMap& map);

}  // namespace tarnwick
