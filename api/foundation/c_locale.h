#pragma once

#include <cstddef>

namespace Quenvaro {

// Number texts must not follow the host's locale (a decimal comma would change stored and shown values), so
// the library formats and parses them against one "C" locale, made on first use and kept for its whole life.
// The host's own locale is never changed.

/// `snprintf` of one number in the "C" locale; the text always ends within `size` bytes.
int FormatInCLocale(char* buffer, std::size_t size, const char* pattern, int value);
int FormatInCLocale(char* buffer, std::size_t size, const char* pattern, unsigned int value);
int FormatInCLocale(char* buffer, std::size_t size, const char* pattern, double value);

/// `strtod` in the "C" locale.
double ParseDoubleInCLocale(const char* text);

}  // namespace Quenvaro
