#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarnwick {

// The one UTF-8 rule of the engine and the application: what the kernel and outside tools hand
// over are bytes, and both programs take them as UTF-8 the same way.

// Whether `bytes` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isValidUtf8(std::string_view bytes);

// `bytes` decoded as UTF-8 with every ill-formed sequence replaced by U+FFFD, one replacement per
// maximal ill-formed subpart, the way the platforms' lossy decoders do it.
std::string replacingInvalidUtf8(std::string_view bytes);
// The same, appended to `out`.
void appendReplacingInvalidUtf8(std::string& out, std::string_view bytes);

// `text` (UTF-8) fit to be shown as a name from outside, in a terminal, a notification or a
// window: every control character (C0 including tab and line feed, DEL, C1) and every bidirectional
// control (the embeddings and overrides U+202A..U+202E, the isolates U+2066..U+2069, the marks
// U+200E, U+200F and U+061C) becomes U+FFFD. So a name can neither move a cursor, start an escape
// sequence or a line of its own, nor reorder the text around it; the replacement shows that
// something was there. Invalid UTF-8 is left for the caller's decoder.
std::string printableText(std::string_view text);
// The same for a text of several lines: its line feeds stay.
std::string printableLines(std::string_view text);

// The length of the leading run of ASCII bytes.
std::size_t asciiPrefix(std::string_view bytes);

}  // namespace tarnwick
