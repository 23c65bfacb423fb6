/*
 * Translates between the core's SettingValue variant and the QVariant kinds held by the user
 * defaults. Both directions go by the value's actual kind and never convert text to numbers or
 * booleans, so a string "60" stays a string.
 */
#include "app/settings/qsettings_store.h"

namespace tarnwick {

std::optional<SettingValue> QSettingsStore::value(const std::string& key) const {
    const QVariant v = defaults_.raw(QString::fromStdString(key));
    switch (v.typeId()) {
        case QMetaType::Bool:
            return SettingValue(v.toBool());
        // The integer kinds listed here widen to 64 bits, so a value stored as Int comes back as
        // std::int64_t. Kinds with no case below give nullopt.
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
            return SettingValue(static_cast<std::int64_t>(v.toLongLong()));
        case QMetaType::Double:
            return SettingValue(v.toDouble());
        case QMetaType::QString:
            return SettingValue(v.toString().toStdString());
        case QMetaType::QStringList: {
            std::vector<std::string> list;
            for (const auto& s : v.toStringList()) list.push_back(s.toStdString());
            return SettingValue(std::move(list));
        }
        default:
            return std::nullopt;
    }
}

void QSettingsStore::setValue(const std::string& key, const SettingValue& value) {
    const QString k = QString::fromStdString(key);
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>) {
                defaults_.setBool(k, v);
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                // On platforms where std::int64_t is long, a plain variant would have the kind
                // Long, which value() has no case for. Naming qlonglong gives LongLong everywhere.
                defaults_.setValue(k, QVariant::fromValue<qlonglong>(v));
            } else if constexpr (std::is_same_v<T, double>) {
                defaults_.setValue(k, QVariant(v));
            } else if constexpr (std::is_same_v<T, std::string>) {
                defaults_.setString(k, QString::fromStdString(v));
            } else {
                // Takes whatever alternative the tests above leave, which must be a list of
                // strings for the loop to compile.
                QStringList list;
                for (const auto& s : v) list << QString::fromStdString(s);
                defaults_.setStringList(k, list);
            }
        },
        value);
}

void QSettingsStore::remove(const std::string& key) {
    defaults_.remove(QString::fromStdString(key));
}

}  // namespace tarnwick
