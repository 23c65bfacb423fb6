/*
 * Converts a QSettings map to and from one JSON object. Reading checks the nesting depth of the
 * raw bytes, then parses, then turns the members into variants through decode; writing runs encode
 * over the entries and dumps the result. The two converters mirror each other, so a change to how
 * one represents a kind needs the same change in the other. A value that can't be represented is
 * left out, while a text that is not an object fails the whole read.
 */
#include "app/settings/json_settings_format.h"

#include <QDateTime>
#include <QIODevice>
#include <QStringList>
#include <nlohmann/json.hpp>

namespace tarnwick {

namespace {

using Json = nlohmann::json;

// These keys mark kinds JSON lacks. They count only as the sole key of an object with a string
// value, so a stored dictionary of exactly that shape would read back as a date or as bytes.
const char* const kDateKey = "$date";
const char* const kDataKey = "$data";

// An empty result means the kind has no JSON form, and callers then skip the entry. In a list the
// later items move up: if the second of three can't be encoded, two are written.
std::optional<Json> encode(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::Bool:
            return Json(v.toBool());
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
            // The largest UInt, 4294967295, fits in a signed 64-bit integer. ULongLong may not, so
            // it has a case of its own.
            return Json(v.toLongLong());
        case QMetaType::ULongLong:
            return Json(v.toULongLong());
        case QMetaType::Double:
        case QMetaType::Float:
            return Json(v.toDouble());
        case QMetaType::QString:
            return Json(v.toString().toStdString());
        case QMetaType::QStringList: {
            Json array = Json::array();
            for (const auto& s : v.toStringList()) array.push_back(s.toStdString());
            return array;
        }
        case QMetaType::QDateTime:
            return Json{
                {kDateKey, v.toDateTime().toUTC().toString(Qt::ISODateWithMs).toStdString()}};
        case QMetaType::QByteArray:
            return Json{{kDataKey, v.toByteArray().toBase64().toStdString()}};
        case QMetaType::QVariantMap: {
            Json object = Json::object();
            const QVariantMap map = v.toMap();
            for (auto it = map.cbegin(); it != map.cend(); ++it) {
                if (auto value = encode(it.value())) object[it.key().toStdString()] = *value;
            }
            return object;
        }
        case QMetaType::QVariantList: {
            Json array = Json::array();
            for (const auto& item : v.toList()) {
                if (auto value = encode(item)) array.push_back(*value);
            }
            return array;
        }
        default:
            return std::nullopt;  // kinds the application never stores
    }
}

QVariant decode(const Json& j) {
    if (j.is_boolean()) return j.get<bool>();
    // Only numbers past the signed range stay unsigned: 9223372036854775808 becomes a qulonglong,
    // while 60 becomes a qlonglong. This has to come before the integer test, which is true for
    // unsigned numbers too.
    if (j.is_number_unsigned() && j.get<std::uint64_t>() > std::uint64_t(INT64_MAX)) {
        return QVariant::fromValue<qulonglong>(j.get<std::uint64_t>());
    }
    if (j.is_number_integer()) return QVariant::fromValue<qlonglong>(j.get<std::int64_t>());
    if (j.is_number_float()) return j.get<double>();
    if (j.is_string()) return QString::fromStdString(j.get<std::string>());
    if (j.is_array()) {
        // ["a", "b"] becomes a QStringList and ["a", 1] a QVariantList. all_of is true for an
        // empty array, so an empty list reads back as a QStringList whichever kind was stored.
        const bool allStrings =
            std::all_of(j.begin(), j.end(), [](const Json& e) { return e.is_string(); });
        if (allStrings) {
            QStringList list;
            for (const auto& e : j) list << QString::fromStdString(e.get<std::string>());
            return list;
        }
        QVariantList list;
        for (const auto& e : j) list << decode(e);
        return list;
    }
    if (j.is_object()) {
        if (j.size() == 1 && j.contains(kDateKey) && j[kDateKey].is_string()) {
            const QDateTime t = QDateTime::fromString(
                QString::fromStdString(j[kDateKey].get<std::string>()), Qt::ISODateWithMs);
            // A date that doesn't parse gives an invalid variant, which readJsonSettings drops at
            // the top level, as if the key had not been stored.
            return t.isValid() ? QVariant(t) : QVariant();
        }
        if (j.size() == 1 && j.contains(kDataKey) && j[kDataKey].is_string()) {
            return QByteArray::fromBase64(
                QByteArray::fromStdString(j[kDataKey].get<std::string>()));
        }
        // Unlike at the top level, a null or an unreadable date inside a dictionary stays as an
        // invalid variant under its key. The same holds for items of a mixed list.
        QVariantMap map;
        for (auto it = j.begin(); it != j.end(); ++it)
            map.insert(QString::fromStdString(it.key()), decode(*it));
        return map;
    }
    return {};
}

// Whether no array or object in `bytes` nests deeper than `limit` (brackets inside strings do
// not count). Settings nest two levels; a file nested thousands deep is no settings file, and
// reading it would exhaust the stack.
bool nestsWithin(const QByteArray& bytes, int limit) {
    // The text {"a": [1]} reaches depth 2, so it passes a limit of 2 and fails a limit of 1.
    // Tracking escapes matters because \" does not end a string. Whether brackets match is left to
    // the parser.
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : bytes) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

}  // namespace

bool readJsonSettings(QIODevice& device, QSettings::SettingsMap& map) {
    const QByteArray bytes = device.readAll();
    if (bytes.trimmed().isEmpty()) return true;  // a new, empty file
    if (!nestsWithin(bytes, kMaxSettingsDepth)) return false;
    // With exceptions off, a syntax error gives a discarded value, which is not an object. Broken
    // JSON and a valid top-level array therefore both end in the false below.
    const Json root = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr,
                                  /*allow_exceptions=*/false);
    if (!root.is_object()) return false;
    for (auto it = root.begin(); it != root.end(); ++it) {
        const QVariant value = decode(*it);
        if (value.isValid()) map.insert(QString::fromStdString(it.key()), value);
    }
    return true;
}

bool writeJsonSettings(QIODevice& device, const QSettings::SettingsMap& map) {
    Json root = Json::object();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (auto value = encode(it.value())) root[it.key().toStdString()] = *value;
    }
    std::string text;
    try {
        // The replace handler writes U+FFFD for bytes that are not valid UTF-8, where the default
        // would throw and lose the whole save over one bad string.
        text = root.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
    } catch (const Json::exception&) {
        return false;
    }
    // A short write counts as failure, so a partly written file is not reported as saved.
    return device.write(text.data(), static_cast<qint64>(text.size())) ==
           static_cast<qint64>(text.size());
}

QSettings::Format jsonSettingsFormat() {
    // Registering twice would make two formats; the first registration serves every caller.
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("json"), readJsonSettings, writeJsonSettings);
    return format;
}

}  // namespace tarnwick
