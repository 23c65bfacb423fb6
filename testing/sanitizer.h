#pragma once

namespace tarnwick::testing {

// AddressSanitizer keeps freed memory in quarantine and adds its own shadow pages, so resident
// and anonymous memory figures measured inside a sanitizer build say nothing about the code.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kMemoryFiguresMeaningful = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kMemoryFiguresMeaningful = false;
#else
inline constexpr bool kMemoryFiguresMeaningful = true;
#endif
#else
inline constexpr bool kMemoryFiguresMeaningful = true;
#endif

}  // namespace tarnwick::testing
