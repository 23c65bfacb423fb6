#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

// What a property list may be before it is handed to the parser. A job's property list is a few
// kilobytes with values nested three or four deep; these bounds leave room for a hundred
// thousand arguments while refusing what would take the parser (or freeing its result) down.
struct PlistLimits {
    std::size_t maxBytes = 1u << 20;
    std::size_t maxDepth = 64;       // levels of values: a dictionary holding a string is two
    std::size_t maxValues = 250000;  // every value and dictionary key the parse would create
};

// Looks at the bytes of a property list, binary or XML, without building it: nullopt when the
// parse stays within `limits`, else why not ("nested deeper than 64", "holds more than 250000
// values", "refers to itself"). In the binary format one stored object can be referred to from
// many places, and the parser makes a copy for every reference: the values are counted as the
// parse would create them, so a few hundred bytes whose arrays each point twice at the next one
// are refused rather than expanded to billions of values. Bytes that are no property list at all
// are left to the parser to reject.
std::optional<std::string> plistShapeProblem(std::string_view bytes,
                                             const PlistLimits& limits = {});

}  // namespace tarnwick
