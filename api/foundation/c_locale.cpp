/*
 * Formats and parses numbers against one "C" locale, whatever the host has set. The overloads
 * share the `Format` template; the Windows form hands the locale to each runtime call, while the
 * POSIX form swaps the thread's locale around `snprintf`.
 */
#include "foundation/c_locale.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include <locale.h>

namespace Quenvaro {

namespace {

#if defined(_WIN32)
using LocaleHandle = _locale_t;

LocaleHandle CLocale() {
    static const LocaleHandle locale = _create_locale(LC_ALL, "C");
    return locale;
}

template <class T>
int Format(char* buffer, std::size_t size, const char* pattern, T value) {
    // With a zero size, `size - 1` would wrap round and the terminator would land outside the
    // buffer.
    if (size == 0) {
        return 0;
    }
    // The runtime's counted form leaves a text that fills the buffer unterminated.
    const int written = _snprintf_l(buffer, size - 1, pattern, CLocale(), value);
    buffer[size - 1] = '\0';
    // Negative when the text needs more than `size - 1` characters, whereas `snprintf` in the
    // other branch returns the length needed.
    return written;
}

double Parse(const char* text) {
    return _strtod_l(text, nullptr, CLocale());
}
#else
using LocaleHandle = locale_t;

LocaleHandle CLocale() {
    static const LocaleHandle locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// The locale is switched for this thread only, and back at once.
template <class T>
int Format(char* buffer, std::size_t size, const char* pattern, T value) {
    const LocaleHandle previous = uselocale(CLocale());
    const int written = std::snprintf(buffer, size, pattern, value);
    uselocale(previous);
    return written;
}

double Parse(const char* text) {
    return strtod_l(text, nullptr, CLocale());
}
#endif

}  // namespace

// The value travels as an unchecked variadic argument, so `pattern` must suit the overload: `%d`
// here, `%u` for unsigned, `%f` or `%g` for double.
int FormatInCLocale(char* buffer, std::size_t size, const char* pattern, int value) {
    return Format(buffer, size, pattern, value);
}

int FormatInCLocale(char* buffer, std::size_t size, const char* pattern, unsigned int value) {
    return Format(buffer, size, pattern, value);
}

int FormatInCLocale(char* buffer, std::size_t size, const char* pattern, double value) {
    return Format(buffer, size, pattern, value);
}

double ParseDoubleInCLocale(const char* text) {
    return Parse(text);
}

}  // namespace Quenvaro
