#pragma once

// Strict field access for documents read from outside: a missing required key, a null in a
// required key or a value of the wrong JSON type is an error; unknown keys are ignored. Used by
// the snapshot decoder and the ledger reader, which both must reject rather than guess.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "snapshot/decoded.h"

namespace tarnwick::strict_json {

using Json = nlohmann::json;

// Why a document was rejected; `what()` names the offending place, for example
// "advice.actions[0].reclaim_mb is not a whole number".
class DecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "parent.key" or "key" at the top.
std::string childPath(std::string_view parent, std::string_view key);
// "parent[index]".
std::string elementPath(std::string_view parent, std::size_t index);

// The value under `key`; throws when the key is missing or holds null.
const Json& required(const Json& object, std::string_view key, std::string_view path);
// The value under `key`, or nullptr when the key is missing or holds null.
const Json* optional(const Json& object, std::string_view key);

// Each throws DecodeError naming `path` when the value is not of the type.
const Json& asObject(const Json& value, std::string_view path);
const Json& asArray(const Json& value, std::string_view path);
std::string asString(const Json& value, std::string_view path);
bool asBool(const Json& value, std::string_view path);
// Any JSON number that is finite.
double asDouble(const Json& value, std::string_view path);
// A JSON number with no fractional part that fits in 64 bits (12.0 is 12; 12.5 is an error).
std::int64_t asInt64(const Json& value, std::string_view path);
// As asInt64, and within the signed 32-bit range (process ids).
std::int32_t asInt32(const Json& value, std::string_view path);

// An array of process ids.
std::vector<std::int32_t> asPidList(const Json& value, std::string_view path);

// What a document from outside may hold: arrays and objects nested at most `depth` deep, and at
// most `values` values in all.
struct Budget {
    int depth;
    std::size_t values;
};

// Parses a whole document; throws DecodeError on malformed JSON or trailing bytes.
// With a budget, reading stops at the first value past it, before the model is built.
Json parse(std::string_view text, std::optional<Budget> budget = std::nullopt);

// The value under a required key, read by `read` (asString, asDouble, a record reader...).
template <class Read>
auto requiredField(const Json& object, std::string_view key, std::string_view path, Read read) {
    return read(required(object, key, path), childPath(path, key));
}

// The value under an optional key, read by `read`; nullopt when the key is missing or null.
template <class Read>
auto optionalField(const Json& object, std::string_view key, std::string_view path, Read read)
    -> std::optional<decltype(read(object, path))> {
    const Json* value = optional(object, key);
    if (!value) return std::nullopt;
    return read(*value, childPath(path, key));
}

// An array, each element read by `read`.
template <class Read>
auto listOf(const Json& value, std::string_view path, Read read)
    -> std::vector<decltype(read(value, path))> {
    asArray(value, path);
    std::vector<decltype(read(value, path))> out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i)
        out.push_back(read(value[i], elementPath(path, i)));
    return out;
}

// Parses `text` and reads the document with `read`; a DecodeError becomes the failure text.
template <class T, class Read>
Decoded<T> decodeWith(std::string_view text, Read read,
                      std::optional<Budget> budget = std::nullopt) {
    try {
        return Decoded<T>::success(read(parse(text, budget)));
    } catch (const DecodeError& e) {
        return Decoded<T>::failure(e.what());
    }
}

}  // namespace tarnwick::strict_json
