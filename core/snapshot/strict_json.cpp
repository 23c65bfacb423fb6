/*
 * Checks and converts JSON values for the document readers, and parses text within a limit on size
 * and depth. The conversions test a value's type before calling get, so a mismatch ends in a
 * DecodeError naming the path rather than in the library's own exception. With a budget, the text
 * is read twice: BudgetCounter counts it without building, and only then does Json::parse build
 * the model.
 */
#include "snapshot/strict_json.h"

#include <cmath>
#include <limits>

namespace tarnwick::strict_json {

namespace {

[[noreturn]] void fail(std::string_view path, std::string_view what) {
    throw DecodeError(std::string(path.empty() ? "the document" : path) + " " + std::string(what));
}

}  // namespace

std::string childPath(std::string_view parent, std::string_view key) {
    if (parent.empty()) return std::string(key);
    return std::string(parent) + "." + std::string(key);
}

std::string elementPath(std::string_view parent, std::size_t index) {
    return std::string(parent) + "[" + std::to_string(index) + "]";
}

const Json& required(const Json& object, std::string_view key, std::string_view path) {
    // On a value that is not an object find yields end(), which would read as a missing key; the
    // record readers call asObject first to report the true reason.
    const auto it = object.find(key);
    if (it == object.end()) fail(childPath(path, key), "is missing");
    if (it->is_null()) fail(childPath(path, key), "is null");
    return *it;
}

const Json* optional(const Json& object, std::string_view key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

const Json& asObject(const Json& value, std::string_view path) {
    if (!value.is_object()) fail(path, "is not an object");
    return value;
}

const Json& asArray(const Json& value, std::string_view path) {
    if (!value.is_array()) fail(path, "is not an array");
    return value;
}

std::string asString(const Json& value, std::string_view path) {
    if (!value.is_string()) fail(path, "is not a string");
    return value.get<std::string>();
}

bool asBool(const Json& value, std::string_view path) {
    if (!value.is_boolean()) fail(path, "is not a boolean");
    return value.get<bool>();
}

double asDouble(const Json& value, std::string_view path) {
    if (!value.is_number()) fail(path, "is not a number");
    const double d = value.get<double>();
    if (!std::isfinite(d)) fail(path, "is not a finite number");
    return d;
}

std::int64_t asInt64(const Json& value, std::string_view path) {
    // is_number_integer is also true for unsigned values, which the parser uses for whole numbers
    // without a minus sign; this line takes signed ones such as -5 and leaves 5 to the next
    // branch.
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            fail(path, "is out of range");
        }
        return static_cast<std::int64_t>(u);
    }
    if (value.is_number_float()) {
        // 12.0 and 1e3 arrive as floats, as does an integer too large for 64 bits, which the range
        // test below then rejects.
        const double d = value.get<double>();
        if (!std::isfinite(d) || d != std::trunc(d)) fail(path, "is not a whole number");
        // 2^63 itself is not representable; everything below it converts exactly.
        if (d < -9223372036854775808.0 || d >= 9223372036854775808.0) fail(path, "is out of range");
        // The range test has to come before this cast, since converting a double outside the
        // target range is undefined.
        return static_cast<std::int64_t>(d);
    }
    fail(path, "is not a whole number");
}

std::int32_t asInt32(const Json& value, std::string_view path) {
    // Going through asInt64 first keeps the full value for the comparison, so 4294967297 is
    // refused instead of wrapping to 1.
    const std::int64_t v = asInt64(value, path);
    if (v < std::numeric_limits<std::int32_t>::min() ||
        v > std::numeric_limits<std::int32_t>::max()) {
        fail(path, "is out of the 32-bit range");
    }
    return static_cast<std::int32_t>(v);
}

std::vector<std::int32_t> asPidList(const Json& value, std::string_view path) {
    return listOf(value, path, asInt32);
}

namespace {

// Counts values and depth as the document is read, and stops it at the first value past the
// budget.
struct BudgetCounter : nlohmann::json_sax<Json> {
    explicit BudgetCounter(Budget limits) : limits(limits) {}
    Budget limits;
    int depth = 0;
    std::size_t values = 0;
    std::string exceeded;

    bool count() {
        // The limit itself is allowed: with a budget of 3 values, [1,2] passes as one array and
        // two numbers, while [1,2,3] stops at its last number. Returning false makes the parser
        // quit.
        if (++values <= limits.values) return true;
        exceeded = "holds more than " + std::to_string(limits.values) + " values";
        return false;
    }
    bool open() {
        // The end handlers give the level back, so [[],[]] reaches depth 2, not 3.
        if (++depth > limits.depth) {
            exceeded = "nested deeper than " + std::to_string(limits.depth);
            return false;
        }
        return count();
    }
    bool null() override { return count(); }
    bool boolean(bool) override { return count(); }
    bool number_integer(number_integer_t) override { return count(); }
    bool number_unsigned(number_unsigned_t) override { return count(); }
    bool number_float(number_float_t, const string_t&) override { return count(); }
    bool string(string_t&) override { return count(); }
    bool binary(binary_t&) override { return count(); }
    bool start_object(std::size_t) override { return open(); }
    // Keys cost nothing; only the values under them are counted.
    bool key(string_t&) override { return true; }
    bool end_object() override {
        --depth;
        return true;
    }
    bool start_array(std::size_t) override { return open(); }
    bool end_array() override {
        --depth;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }
};

}  // namespace

Json parse(std::string_view text, std::optional<Budget> budget) {
    if (!budget) {
        try {
            return Json::parse(text.begin(), text.end());
        } catch (const Json::exception& e) {
            throw DecodeError(std::string("not valid JSON: ") + e.what());
        }
    }
    // A memory budget: a document may be valid and still hold millions of empty items or nest
    // thousands deep (the engine's output is capped in bytes, not in items). It is counted first
    // without building anything (a parse callback that discards would cost the square of the
    // items); only a document within the budget is built. A malformed one is read again below
    // only to say what is wrong with it.
    BudgetCounter counter(*budget);
    // The returned bool is not used: it is false both for malformed text and for text over the
    // budget, and exceeded is set only for the latter.
    Json::sax_parse(text.begin(), text.end(), &counter, Json::input_format_t::json,
                    /*strict=*/true);
    if (!counter.exceeded.empty()) throw DecodeError(counter.exceeded);
    try {
        // Json::exception is the library's common base, so a number such as 1e999 that overflows a
        // double is caught here along with syntax errors.
        return Json::parse(text.begin(), text.end());
    } catch (const Json::exception& e) {
        throw DecodeError(std::string("not valid JSON: ") + e.what());
    }
}

}  // namespace tarnwick::strict_json
