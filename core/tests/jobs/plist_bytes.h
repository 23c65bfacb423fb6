/*
 * Builds one complete binary job property list in memory, so tests need no binary fixture and can
 * vary the label, arguments and KeepAlive.
 */
#pragma once

#include <plist/plist.h>

#include <string>
#include <vector>

namespace tarnwick::testing {

// A job property list in the binary format, written by libplist itself.
inline std::string binaryJob(const std::string& label, const std::vector<std::string>& arguments,
                             bool keepAlive) {
    // Each item set or appended passes to its container, so freeing this root at the end frees the
    // whole tree.
    plist_t dict = plist_new_dict();
    plist_dict_set_item(dict, "Label", plist_new_string(label.c_str()));
    plist_t args = plist_new_array();
    for (const auto& a : arguments) plist_array_append_item(args, plist_new_string(a.c_str()));
    plist_dict_set_item(dict, "ProgramArguments", args);
    plist_dict_set_item(dict, "KeepAlive", plist_new_bool(keepAlive));
    plist_dict_set_item(dict, "StartInterval", plist_new_uint(7200));
    plist_t calendar = plist_new_dict();
    plist_dict_set_item(calendar, "Weekday", plist_new_uint(7));
    plist_dict_set_item(calendar, "Hour", plist_new_uint(23));
    // A real, unlike the integers beside it, so readers meet both number types.
    plist_dict_set_item(calendar, "Minute", plist_new_real(5.0));
    plist_dict_set_item(dict, "StartCalendarInterval", calendar);
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(dict, &bytes, &length);
    // The explicit length matters because binary data contains zero bytes.
    std::string out(bytes, length);
    plist_to_bin_free(bytes);
    plist_free(dict);
    return out;
}

}  // namespace tarnwick::testing
