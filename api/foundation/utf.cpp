#include "foundation/utf.h"

#include <cstddef>

namespace Quenvaro {

namespace {

constexpr UTF32 kLargestOneByte = 0x7F;
constexpr UTF32 kLargestBasicPlane = 0xFFFF;
constexpr UTF32 kHighSurrogateStart = 0xD800;
constexpr UTF32 kHighSurrogateEnd = 0xDBFF;
constexpr UTF32 kLowSurrogateStart = 0xDC00;
constexpr UTF32 kLowSurrogateEnd = 0xDFFF;
constexpr UTF32 kSupplementaryStart = 0x10000;
constexpr UTF32 kSurrogateBitsMask = 0x3FF;
constexpr int kSurrogateShift = 10;
// (high << 10) + low - this is the code point of a surrogate pair.
constexpr UTF32 kSurrogatePairOffset =
    (kHighSurrogateStart << kSurrogateShift) + kLowSurrogateStart - kSupplementaryStart;

constexpr int kLongestLegalSequence = 4;
constexpr UTF8 kTrailingByteMark = 0x80;
constexpr UTF8 kTrailingByteMask = 0xBF;
constexpr UTF32 kTrailingBitsMask = 0x3F;
constexpr int kBitsPerTrailingByte = 6;

// Trailing bytes after each lead byte. Leads 0xF8 to 0xFF announce sequences of 5 and 6 bytes that were once
// allowed; they are never legal now, but their length still decides whether the source ends inside them.
constexpr int TrailingBytes(UTF8 lead) {
    return lead < 0xC0 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : lead < 0xF8 ? 3 : lead < 0xFC ? 4 : 5;
}

// Accumulating a sequence of n bytes as value * 64 + byte leaves the lead and trailing marks in the value;
// entry n - 1 takes them out again.
constexpr UTF32 kSequenceOffsets[6] = {0x00000000u, 0x00003080u, 0x000E2080u, 0x03C82080u, 0xFA082080u, 0x82082080u};

// The marks of a lead byte, by the length of its sequence.
constexpr UTF8 kLeadByteMarks[7] = {0x00, 0x00, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};

constexpr bool IsHighSurrogate(UTF32 value) {
    return value >= kHighSurrogateStart && value <= kHighSurrogateEnd;
}

constexpr bool IsLowSurrogate(UTF32 value) {
    return value >= kLowSurrogateStart && value <= kLowSurrogateEnd;
}

constexpr bool IsSurrogate(UTF32 value) {
    return value >= kHighSurrogateStart && value <= kLowSurrogateEnd;
}

// Reads the next character of a UTF-8 source. On anything but kUtfConversionOk the source stays at the lead
// byte. The legality check leaves no surrogates and nothing above U+10FFFF to deal with afterwards.
int DecodeUTF8(const UTF8*& source, const UTF8* source_end, UTF32& value) {
    const int trailing = TrailingBytes(*source);
    if (trailing >= source_end - source) {
        return kUtfSourceExhausted;
    }
    if (!isLegalUTF8(source, trailing + 1)) {
        return kUtfSourceIllegal;
    }
    UTF32 accumulated = 0;
    for (int i = 0; i <= trailing; ++i) {
        accumulated = (accumulated << kBitsPerTrailingByte) + source[i];
    }
    value = accumulated - kSequenceOffsets[trailing];
    source += trailing + 1;
    return kUtfConversionOk;
}

// Reads the next character of a UTF-16 source, joining surrogate pairs. On anything but kUtfConversionOk the
// source stays at the character's first unit.
int DecodeUTF16(const UTF16*& source, const UTF16* source_end, UTF32& value, int flags) {
    const UTF32 first = source[0];
    if (IsHighSurrogate(first)) {
        if (source + 1 == source_end) {
            return kUtfSourceExhausted;
        }
        const UTF32 second = source[1];
        if (IsLowSurrogate(second)) {
            value = (first << kSurrogateShift) + second - kSurrogatePairOffset;
            source += 2;
            return kUtfConversionOk;
        }
        if (flags == kUtfStrict) {
            return kUtfSourceIllegal;
        }
    } else if (flags == kUtfStrict && IsLowSurrogate(first)) {
        return kUtfSourceIllegal;
    }
    value = first;
    ++source;
    return kUtfConversionOk;
}

// Writes one character as UTF-8; false, writing nothing, when it does not fit. A value beyond U+10FFFF is
// written as U+FFFD.
bool EncodeUTF8(UTF32 value, UTF8*& target, UTF8* target_end) {
    int length;
    if (value <= kLargestOneByte) {
        length = 1;
    } else if (value < 0x800) {
        length = 2;
    } else if (value < kSupplementaryStart) {
        length = 3;
    } else if (value <= kUnicodeMaxLegal) {
        length = 4;
    } else {
        length = 3;
        value = kUnicodeReplacementCharacter;
    }
    if (target_end - target < length) {
        return false;
    }
    for (int i = length - 1; i > 0; --i) {
        target[i] = static_cast<UTF8>((value & kTrailingBitsMask) | kTrailingByteMark);
        value >>= kBitsPerTrailingByte;
    }
    target[0] = static_cast<UTF8>(value | kLeadByteMarks[length]);
    target += length;
    return true;
}

void WriteSurrogatePair(UTF32 value, UTF16*& target) {
    *target++ = static_cast<UTF16>(((value - kSupplementaryStart) >> kSurrogateShift) + kHighSurrogateStart);
    *target++ = static_cast<UTF16>((value & kSurrogateBitsMask) + kLowSurrogateStart);
}

template <class Unit>
std::size_t UnitsWithTerminator(const Unit* text) {
    std::size_t count = 0;
    while (text[count] != 0) {
        ++count;
    }
    return count + 1;
}

// The copies leave room for five target units per source unit, far more than any text can need.
constexpr std::size_t kCopyUnitsPerSourceUnit = 5;

}  // namespace

bool isLegalUTF8(const UTF8* bytes, int length) {
    if (length < 1 || length > kLongestLegalSequence) {
        return false;
    }
    for (int i = 1; i < length; ++i) {
        if (bytes[i] < kTrailingByteMark || bytes[i] > kTrailingByteMask) {
            return false;
        }
    }
    const UTF8 lead = bytes[0];
    if (length >= 2) {
        // The second byte's range excludes overlong forms (after 0xE0 and 0xF0), surrogates (after 0xED) and
        // values beyond U+10FFFF (after 0xF4).
        const UTF8 second = bytes[1];
        switch (lead) {
            case 0xE0:
                if (second < 0xA0) {
                    return false;
                }
                break;
            case 0xED:
                if (second > 0x9F) {
                    return false;
                }
                break;
            case 0xF0:
                if (second < 0x90) {
                    return false;
                }
                break;
            case 0xF4:
                if (second > 0x8F) {
                    return false;
                }
                break;
            default:
                break;
        }
    }
    // A lead of 0x80 to 0xBF is a trailing byte; 0xC0 and 0xC1 only begin overlong forms.
    return !(lead >= 0x80 && lead < 0xC2) && lead < 0xF5;
}

bool isLegalUTF8Sequence(const UTF8* source, const UTF8* source_end) {
    if (source >= source_end) {
        return false;
    }
    const int length = TrailingBytes(*source) + 1;
    if (length > source_end - source) {
        return false;
    }
    return isLegalUTF8(source, length);
}

int ConvertUTF8toUTF16(const UTF8*& source, const UTF8* source_end, UTF16*& target, UTF16* target_end,
                       int /*flags: UTF-8 is always checked*/) {
    while (source < source_end) {
        const UTF8* const start = source;
        UTF32 value = 0;
        if (const int result = DecodeUTF8(source, source_end, value); result != kUtfConversionOk) {
            return result;
        }
        const std::ptrdiff_t units = value <= kLargestBasicPlane ? 1 : 2;
        if (target_end - target < units) {
            source = start;
            return kUtfTargetExhausted;
        }
        if (units == 1) {
            *target++ = static_cast<UTF16>(value);
        } else {
            WriteSurrogatePair(value, target);
        }
    }
    return kUtfConversionOk;
}

int ConvertUTF8toUTF32(const UTF8*& source, const UTF8* source_end, UTF32*& target, UTF32* target_end,
                       int /*flags: UTF-8 is always checked*/) {
    while (source < source_end) {
        const UTF8* const start = source;
        UTF32 value = 0;
        if (const int result = DecodeUTF8(source, source_end, value); result != kUtfConversionOk) {
            return result;
        }
        if (target >= target_end) {
            source = start;
            return kUtfTargetExhausted;
        }
        *target++ = value;
    }
    return kUtfConversionOk;
}

int ConvertUTF16toUTF8(const UTF16*& source, const UTF16* source_end, UTF8*& target, UTF8* target_end, int flags) {
    while (source < source_end) {
        const UTF16* const start = source;
        UTF32 value = 0;
        if (const int result = DecodeUTF16(source, source_end, value, flags); result != kUtfConversionOk) {
            return result;
        }
        if (!EncodeUTF8(value, target, target_end)) {
            source = start;
            return kUtfTargetExhausted;
        }
    }
    return kUtfConversionOk;
}

int ConvertUTF16toUTF32(const UTF16*& source, const UTF16* source_end, UTF32*& target, UTF32* target_end, int flags) {
    while (source < source_end) {
        const UTF16* const start = source;
        UTF32 value = 0;
        if (const int result = DecodeUTF16(source, source_end, value, flags); result != kUtfConversionOk) {
            return result;
        }
        if (target >= target_end) {
            source = start;
            return kUtfTargetExhausted;
        }
        *target++ = value;
    }
    return kUtfConversionOk;
}

int ConvertUTF32toUTF8(const UTF32*& source, const UTF32* source_end, UTF8*& target, UTF8* target_end, int flags) {
    int result = kUtfConversionOk;
    while (source < source_end) {
        const UTF32 value = *source;
        if (flags == kUtfStrict && IsSurrogate(value)) {
            return kUtfSourceIllegal;
        }
        if (value > kUnicodeMaxLegal) {
            result = kUtfSourceIllegal;  // written as U+FFFD, and the conversion goes on
        }
        if (!EncodeUTF8(value, target, target_end)) {
            return kUtfTargetExhausted;
        }
        ++source;
    }
    return result;
}

int ConvertUTF32toUTF16(const UTF32*& source, const UTF32* source_end, UTF16*& target, UTF16* target_end, int flags) {
    int result = kUtfConversionOk;
    while (source < source_end) {
        if (target >= target_end) {
            return kUtfTargetExhausted;
        }
        const UTF32 value = *source;
        if (value <= kLargestBasicPlane) {
            if (IsSurrogate(value)) {
                if (flags == kUtfStrict) {
                    return kUtfSourceIllegal;
                }
                *target++ = static_cast<UTF16>(kUnicodeReplacementCharacter);
            } else {
                *target++ = static_cast<UTF16>(value);
            }
        } else if (value > kUnicodeMaxLegal) {
            // Strict conversion drops the value and reports it; lenient conversion replaces it quietly.
            if (flags == kUtfStrict) {
                result = kUtfSourceIllegal;
            } else {
                *target++ = static_cast<UTF16>(kUnicodeReplacementCharacter);
            }
        } else {
            if (target_end - target < 2) {
                return kUtfTargetExhausted;
            }
            WriteSurrogatePair(value, target);
        }
        ++source;
    }
    return result;
}

namespace {

/// A converted copy of the terminated `text`, terminator included, by `convert`; null for null or for text
/// that does not convert.
template <class To, class From>
std::unique_ptr<To[]> ConvertedCopy(const From* text, int (*convert)(const From*&, const From*, To*&, To*, int)) {
    if (text == nullptr) {
        return nullptr;
    }
    const std::size_t units = UnitsWithTerminator(text);
    const std::size_t capacity = kCopyUnitsPerSourceUnit * units;
    auto copy = std::make_unique<To[]>(capacity);
    const From* source = text;
    To* target = copy.get();
    if (convert(source, text + units, target, copy.get() + capacity, kUtfLenient) != kUtfConversionOk) {
        return nullptr;
    }
    return copy;
}

}  // namespace

std::unique_ptr<UTF8[]> utf16to8(const UTF16* text) {
    return ConvertedCopy<UTF8, UTF16>(text, ConvertUTF16toUTF8);
}

std::unique_ptr<UTF16[]> utf8to16(const UTF8* text) {
    return ConvertedCopy<UTF16, UTF8>(text, ConvertUTF8toUTF16);
}

}  // namespace Quenvaro
