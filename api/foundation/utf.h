#pragma once

#include <cstdint>
#include <memory>

namespace Quenvaro {

// Conversions between UTF-8, UTF-16 and UTF-32 (code units in the machine's byte order). They work on counted
// ranges, stop at the first problem and say where: each converter leaves `source` at the first unit it did not
// consume and `target` after the last unit it wrote, so a caller whose buffer ran out can grow it and go on
// from there.

using UTF8 = unsigned char;
using UTF16 = uint16_t;
using UTF32 = uint32_t;

/// What a conversion ended with.
enum UtfConversionResult : int {
    kUtfConversionOk = 0,
    /// The source ends inside a sequence.
    kUtfSourceExhausted = 1,
    /// The next character does not fit in the target.
    kUtfTargetExhausted = 2,
    /// The source holds a sequence that is not legal (or a replacement was made, see below).
    kUtfSourceIllegal = 3,
};

/// How strictly a conversion treats ill-formed input.
enum UtfConversionFlags : int {
    /// Stops at an unpaired surrogate.
    kUtfStrict = 0,
    /// Passes unpaired surrogates on (or replaces them by U+FFFD where the target form cannot hold them).
    kUtfLenient = 1,
};

inline constexpr UTF32 kUnicodeReplacementCharacter = 0xFFFD;
inline constexpr UTF32 kUnicodeMaxLegal = 0x10FFFF;

// A UTF-8 source is always checked for legal sequences (no overlong forms, surrogates or values above
// U+10FFFF), whatever the flags. A value above U+10FFFF in UTF-32 is replaced by U+FFFD and reported by
// kUtfSourceIllegal without stopping the conversion (converting to UTF-16 in strict mode skips it instead).
int ConvertUTF8toUTF16(const UTF8*& source, const UTF8* source_end, UTF16*& target, UTF16* target_end, int flags);
int ConvertUTF16toUTF8(const UTF16*& source, const UTF16* source_end, UTF8*& target, UTF8* target_end, int flags);
int ConvertUTF8toUTF32(const UTF8*& source, const UTF8* source_end, UTF32*& target, UTF32* target_end, int flags);
int ConvertUTF32toUTF8(const UTF32*& source, const UTF32* source_end, UTF8*& target, UTF8* target_end, int flags);
int ConvertUTF16toUTF32(const UTF16*& source, const UTF16* source_end, UTF32*& target, UTF32* target_end, int flags);
int ConvertUTF32toUTF16(const UTF32*& source, const UTF32* source_end, UTF16*& target, UTF16* target_end, int flags);

/// True when the UTF-8 sequence of `length` bytes at `bytes` is legal; lengths other than 1 to 4 never are.
bool isLegalUTF8(const UTF8* bytes, int length);
/// True when the sequence that starts at `source` ends before `source_end` and is legal.
bool isLegalUTF8Sequence(const UTF8* source, const UTF8* source_end);

/// A UTF-8 copy of the zero-terminated `text`, terminator included, converted leniently; null for a null text
/// or one that does not convert.
std::unique_ptr<UTF8[]> utf16to8(const UTF16* text);
/// A UTF-16 copy of the zero-terminated `text`, terminator included, converted leniently; null for a null text
/// or one that does not convert.
std::unique_ptr<UTF16[]> utf8to16(const UTF8* text);

}  // namespace Quenvaro
