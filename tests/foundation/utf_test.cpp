/*
 * Conversions between UTF-8, UTF-16 and UTF-32 are compared with iconv, for every Unicode scalar
 * value and for a large set of legal and illegal UTF-8 sequences. The converters move their source
 * and target pointers as they go, and small helpers turn those movements into counts of units
 * consumed and written. Hand-written cases then fix what happens at illegal, cut-off or oversized
 * input and at a full target, in strict and lenient mode. The last tests cover the legality checks
 * and the functions that return zero-terminated copies.
 */
#include "foundation/utf.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

namespace Quenvaro {
namespace {

using Bytes = std::vector<UTF8>;
using Units16 = std::vector<UTF16>;
using Units32 = std::vector<UTF32>;

// The converters work on whole units in the machine's own byte order, so iconv has to use that
// order too. Naming the order also keeps iconv from putting a byte order mark in front of its
// output.
constexpr bool kLittleEndian = std::endian::native == std::endian::little;
const char* const kIconvUtf16 = kLittleEndian ? "UTF-16LE" : "UTF-16BE";
const char* const kIconvUtf32 = kLittleEndian ? "UTF-32LE" : "UTF-32BE";

// glibc's converter, the independent tool: the bytes of `input` converted from one form to another, or nothing
// when it calls the input illegal or incomplete.
std::optional<std::vector<char>> Iconv(const char* to, const char* from, const void* input, size_t size) {
    iconv_t converter = iconv_open(to, from);
    // iconv's own failure value.
    EXPECT_NE(converter, reinterpret_cast<iconv_t>(-1));  // NOLINT(performance-no-int-to-ptr)
    // The largest growth is from one UTF-8 byte to four bytes of UTF-32, so the output can't run
    // out of room and a failure is down to the input.
    std::vector<char> output(size * 4 + 16);
    // iconv wants a pointer to non-const input, although it only reads through it.
    char* in = static_cast<char*>(const_cast<void*>(input));
    size_t in_left = size;
    char* out = output.data();
    size_t out_left = output.size();
    const size_t done = iconv(converter, &in, &in_left, &out, &out_left);
    iconv_close(converter);
    // A conversion that stops early counts as a refusal of the whole input; nothing of the part
    // already converted is returned.
    if (done == static_cast<size_t>(-1) || in_left != 0) {
        return std::nullopt;
    }
    // iconv lowers out_left by what it writes, so the difference is the number of bytes produced.
    output.resize(output.size() - out_left);
    return output;
}

// Regroups raw bytes into units of the wanted width. Copying avoids reading a char buffer through
// a pointer to a wider type, and bytes that don't fill a last unit are dropped: 7 bytes give three
// 16-bit units.
template <class Unit>
std::vector<Unit> As(const std::vector<char>& bytes) {
    std::vector<Unit> units(bytes.size() / sizeof(Unit));
    std::memcpy(units.data(), bytes.data(), units.size() * sizeof(Unit));
    return units;
}

// What one converter call did. Both counts are in units of their own form, not in bytes or
// characters.
struct Outcome {
    int result;
    size_t consumed;
    size_t written;
};

// Runs a converter over all of `source` into a target of `room` units.
template <class From, class To>
Outcome Convert(int (*convert)(const From*&, const From*, To*&, To*, int), const std::vector<From>& source,
                std::vector<To>& target, size_t room, int flags) {
    target.assign(room, 0);
    const From* in = source.data();
    To* out = target.data();
    // The call moves in and out to where it stopped, so their distance from the start of each
    // buffer gives the counts.
    const int result = convert(in, source.data() + source.size(), out, target.data() + room, flags);
    const Outcome outcome{result, static_cast<size_t>(in - source.data()), static_cast<size_t>(out - target.data())};
    // Cuts off the unused zeros, leaving only what the converter wrote for the comparisons.
    target.resize(outcome.written);
    return outcome;
}

// Converts all of `source` into `total` units, offering the converter only `room` more units at a time and going
// on from where each call stopped, as a caller growing its buffer would.
template <class From, class To>
std::vector<To> ConvertInPieces(int (*convert)(const From*&, const From*, To*&, To*, int),
                                const std::vector<From>& source, size_t total, size_t room) {
    // The extra room keeps the end of the last window inside the buffer: with out at total, out +
    // room is exactly the end of the vector.
    std::vector<To> all(total + room);
    const From* in = source.data();
    const From* const end = source.data() + source.size();
    To* out = all.data();
    while (in < end) {
        To* const before = out;
        const int result = convert(in, end, out, out + room, kUtfStrict);
        // A full target is expected between pieces. A call that writes nothing would repeat
        // forever, for example when the room is smaller than the next character, so it ends the
        // loop as a failure.
        if ((result != kUtfConversionOk && result != kUtfTargetExhausted) || out == before) {
            ADD_FAILURE() << "stopped with " << result << " after " << (out - all.data()) << " units";
            break;
        }
    }
    all.resize(static_cast<size_t>(out - all.data()));
    return all;
}

// Every Unicode scalar value, in order, in all three forms made by iconv.
struct Corpus {
    Units32 utf32;
    Bytes utf8;
    Units16 utf16;

    Corpus() {
        for (UTF32 value = 0; value <= kUnicodeMaxLegal; ++value) {
            // Surrogates are not scalar values. Iconv gives nothing at all if a single value is
            // refused, so one of them would cost the whole corpus.
            if (value < 0xD800 || value > 0xDFFF) {
                utf32.push_back(value);
            }
        }
        const size_t size = utf32.size() * sizeof(UTF32);
        utf8 = As<UTF8>(*Iconv("UTF-8", kIconvUtf32, utf32.data(), size));
        utf16 = As<UTF16>(*Iconv(kIconvUtf16, kIconvUtf32, utf32.data(), size));
    }
};

const Corpus& AllScalarValues() {
    // Built on the first call and kept, so the tests that use it share one run over all of
    // Unicode.
    static const Corpus corpus;
    return corpus;
}

TEST(UtfTest, EveryScalarValueConvertsAsIconvDoes) {
    const Corpus& c = AllScalarValues();
    // 1114112 code points less 2048 surrogates make 1112064 values.
    ASSERT_EQ(c.utf32.size(), 0x110000u - 0x800u);
    // Valid input must convert alike in both modes, since the flags only matter for faulty input.
    for (const int flags : {kUtfStrict, kUtfLenient}) {
        Bytes utf8;
        Units16 utf16;
        Units32 utf32;
        // The target has exactly the size iconv needed, so a converter writing one unit too many
        // would report a full target instead of success.
        EXPECT_EQ(Convert(ConvertUTF32toUTF8, c.utf32, utf8, c.utf8.size(), flags).result, kUtfConversionOk);
        EXPECT_TRUE(utf8 == c.utf8);
        EXPECT_EQ(Convert(ConvertUTF32toUTF16, c.utf32, utf16, c.utf16.size(), flags).result, kUtfConversionOk);
        EXPECT_TRUE(utf16 == c.utf16);
        EXPECT_EQ(Convert(ConvertUTF8toUTF32, c.utf8, utf32, c.utf32.size(), flags).result, kUtfConversionOk);
        EXPECT_TRUE(utf32 == c.utf32);
        EXPECT_EQ(Convert(ConvertUTF8toUTF16, c.utf8, utf16, c.utf16.size(), flags).result, kUtfConversionOk);
        EXPECT_TRUE(utf16 == c.utf16);
        EXPECT_EQ(Convert(ConvertUTF16toUTF8, c.utf16, utf8, c.utf8.size(), flags).result, kUtfConversionOk);
        EXPECT_TRUE(utf8 == c.utf8);
        EXPECT_EQ(Convert(ConvertUTF16toUTF32, c.utf16, utf32, c.utf32.size(), flags).result, kUtfConversionOk);
        EXPECT_TRUE(utf32 == c.utf32);
    }
}

// Stopping for a full target and going on from the reported place loses and repeats nothing. The room is the
// longest character of the target form.
TEST(UtfTest, ConversionsResumeWhereTheTargetRanOut) {
    const Corpus& c = AllScalarValues();
    EXPECT_TRUE(ConvertInPieces(ConvertUTF32toUTF8, c.utf32, c.utf8.size(), 4) == c.utf8);
    // The room is one more than the longest character here. After a four-byte character one unit
    // is left, too little for another such character, and the source must then wait at its first
    // unit.
    EXPECT_TRUE(ConvertInPieces(ConvertUTF16toUTF8, c.utf16, c.utf8.size(), 5) == c.utf8);
    EXPECT_TRUE(ConvertInPieces(ConvertUTF8toUTF16, c.utf8, c.utf16.size(), 3) == c.utf16);
    EXPECT_TRUE(ConvertInPieces(ConvertUTF32toUTF16, c.utf32, c.utf16.size(), 2) == c.utf16);
    // With one unit of room each call can deliver a single value, so the conversion stops and
    // resumes after every character.
    EXPECT_TRUE(ConvertInPieces(ConvertUTF8toUTF32, c.utf8, c.utf32.size(), 1) == c.utf32);
    EXPECT_TRUE(ConvertInPieces(ConvertUTF16toUTF32, c.utf16, c.utf32.size(), 1) == c.utf32);
}

// Each UTF-8 sequence of the length its lead byte announces is legal exactly when iconv accepts it.
TEST(UtfTest, Utf8LegalityAgreesWithIconv) {
    // Fills the third and later bytes. The values include both sides of the limits 0x80 and 0xBF,
    // between which a continuation byte has to lie.
    const UTF8 followers[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xFF};
    int checked = 0;
    for (int lead = 0; lead < 256; ++lead) {
        // Stray continuation bytes, 0x80 to 0xBF, count as sequences of one. Leads from 0xF8 up
        // announce five or six bytes, a form that is refused whatever follows.
        const int length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : lead < 0xFC ? 5 : 6;
        // All 256 values are tried for the second byte because its legal range depends on the
        // lead: after 0xE0 it starts at 0xA0, after 0xED it ends at 0x9F.
        for (int second = 0; second < (length > 1 ? 256 : 1); ++second) {
            for (const UTF8 rest : followers) {
                Bytes sequence(static_cast<size_t>(length), rest);
                sequence[0] = static_cast<UTF8>(lead);
                if (length > 1) {
                    sequence[1] = static_cast<UTF8>(second);
                }
                const bool iconv_accepts = Iconv(kIconvUtf32, "UTF-8", sequence.data(), sequence.size()).has_value();
                // An assertion ends the test at the first disagreement instead of reporting
                // thousands, and the message gives the bytes in hex.
                ASSERT_EQ(isLegalUTF8Sequence(sequence.data(), sequence.data() + sequence.size()), iconv_accepts)
                    << std::hex << lead << " " << second << " " << int{rest};
                Units32 utf32;
                const Outcome outcome = Convert(ConvertUTF8toUTF32, sequence, utf32, 4, kUtfStrict);
                // The sequence always has its announced length, so a refusal must be reported as
                // illegal and not as exhausted, with nothing consumed.
                ASSERT_EQ(outcome.result, iconv_accepts ? kUtfConversionOk : kUtfSourceIllegal);
                ASSERT_EQ(outcome.consumed, iconv_accepts ? sequence.size() : 0u);
                ++checked;
                // A sequence of one byte has no followers, so the other ten rounds would repeat
                // the same check.
                if (length == 1) {
                    break;
                }
            }
        }
    }
    // Guards against loops that skip their work. The 192 short leads give one check each and the
    // 64 others 256 * 11, together 180416.
    EXPECT_GT(checked, 100000);
}

// Builds a source from plain numbers, so the cases below look the same for each width. A value too
// large for the unit is cut by the cast.
template <class Unit>
std::vector<Unit> Of(std::initializer_list<UTF32> values) {
    std::vector<Unit> units;
    for (const UTF32 v : values) {
        units.push_back(static_cast<Unit>(v));
    }
    return units;
}

// The written units are held as UTF32 so that one type serves all three target forms. They are
// still units of the target: U+1F600 is listed as 0xD83D, 0xDE00 for UTF-16.
struct Expected {
    int result;
    size_t consumed;
    std::vector<UTF32> written;
};

// Runs one conversion and compares the result, the source position and the output, because a stop
// is only useful to a caller if all three are right.
template <class From, class To>
void ExpectConversion(int (*convert)(const From*&, const From*, To*&, To*, int), std::vector<From> source, size_t room,
                      int flags, const Expected& expected) {
    std::vector<To> target;
    const Outcome outcome = Convert(convert, source, target, room, flags);
    EXPECT_EQ(outcome.result, expected.result);
    EXPECT_EQ(outcome.consumed, expected.consumed);
    EXPECT_EQ(std::vector<UTF32>(target.begin(), target.end()), expected.written);
}

TEST(UtfTest, Utf8SourceProblems) {
    for (const int flags : {kUtfStrict, kUtfLenient}) {
        SCOPED_TRACE(flags);
        // The euro sign and a supplementary character.
        ExpectConversion(ConvertUTF8toUTF16, Of<UTF8>({0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80}), 8, flags,
                         {kUtfConversionOk, 7, {0x20AC, 0xD83D, 0xDE00}});
        ExpectConversion(ConvertUTF8toUTF32, Of<UTF8>({0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80}), 8, flags,
                         {kUtfConversionOk, 7, {0x20AC, 0x1F600}});
        // Overlong, surrogate and five-byte forms stop at their lead byte.
        ExpectConversion(ConvertUTF8toUTF16, Of<UTF8>({0x41, 0xC0, 0xAF}), 8, flags, {kUtfSourceIllegal, 1, {0x41}});
        // ED A0 80 follows the three-byte pattern but decodes to 0xD800, a surrogate. Lenient mode
        // refuses it as well.
        ExpectConversion(ConvertUTF8toUTF32, Of<UTF8>({0x41, 0xED, 0xA0, 0x80}), 8, flags,
                         {kUtfSourceIllegal, 1, {0x41}});
        ExpectConversion(ConvertUTF8toUTF32, Of<UTF8>({0xF8, 0x88, 0x80, 0x80, 0x80}), 8, flags,
                         {kUtfSourceIllegal, 0, {}});
        ExpectConversion(ConvertUTF8toUTF16, Of<UTF8>({0x80}), 8, flags, {kUtfSourceIllegal, 0, {}});
        // A source that ends inside a sequence, even when what is there is already wrong.
        ExpectConversion(ConvertUTF8toUTF16, Of<UTF8>({0x41, 0xE2, 0x82}), 8, flags, {kUtfSourceExhausted, 1, {0x41}});
        // The lead 0xF0 announces four bytes and two are there. The missing length is reported
        // before 0x41 is looked at as a continuation byte.
        ExpectConversion(ConvertUTF8toUTF32, Of<UTF8>({0xF0, 0x41}), 8, flags, {kUtfSourceExhausted, 0, {}});
        // A supplementary character needs two units of room; the source stays at its lead byte.
        ExpectConversion(ConvertUTF8toUTF16, Of<UTF8>({0x41, 0xF0, 0x9F, 0x98, 0x80}), 2, flags,
                         {kUtfTargetExhausted, 1, {0x41}});
        // The letter fills the only unit, and the source stays at 0xE2 so that the next call can
        // read the euro sign whole.
        ExpectConversion(ConvertUTF8toUTF32, Of<UTF8>({0x41, 0xE2, 0x82, 0xAC}), 1, flags,
                         {kUtfTargetExhausted, 1, {0x41}});
    }
}

TEST(UtfTest, Utf16SourceProblems) {
    using To8 = int (*)(const UTF16*&, const UTF16*, UTF8*&, UTF8*, int);
    using To32 = int (*)(const UTF16*&, const UTF16*, UTF32*&, UTF32*, int);
    const To8 to8 = ConvertUTF16toUTF8;
    const To32 to32 = ConvertUTF16toUTF32;
    for (const int flags : {kUtfStrict, kUtfLenient}) {
        // A high surrogate as the last unit may still get its partner.
        ExpectConversion(to32, Of<UTF16>({0x41, 0xD83D}), 8, flags, {kUtfSourceExhausted, 1, {0x41}});
        ExpectConversion(to8, Of<UTF16>({0xD83D}), 8, flags, {kUtfSourceExhausted, 0, {}});
    }
    ExpectConversion(to32, Of<UTF16>({0xD83D, 0x41}), 8, kUtfStrict, {kUtfSourceIllegal, 0, {}});
    // Lenient mode passes the unpaired surrogate on as a value of its own and goes on with the
    // next unit.
    ExpectConversion(to32, Of<UTF16>({0xD83D, 0x41}), 8, kUtfLenient, {kUtfConversionOk, 2, {0xD83D, 0x41}});
    ExpectConversion(to32, Of<UTF16>({0x41, 0xDE00}), 8, kUtfStrict, {kUtfSourceIllegal, 1, {0x41}});
    // 0xDE00 alone is encoded like any other 16-bit value, as the three bytes ED B8 80.
    ExpectConversion(to8, Of<UTF16>({0xDE00, 0x41}), 8, kUtfLenient, {kUtfConversionOk, 2, {0xED, 0xB8, 0x80, 0x41}});
    // The pair is joined before encoding: 0x3D * 0x400 + 0x200 + 0x10000 = 0x1F600, which takes
    // four bytes.
    ExpectConversion(to8, Of<UTF16>({0xD83D, 0xDE00}), 8, kUtfStrict, {kUtfConversionOk, 2, {0xF0, 0x9F, 0x98, 0x80}});
    // Too little room for a character's bytes: the source stays at its first unit.
    ExpectConversion(to8, Of<UTF16>({0x41, 0xD83D, 0xDE00}), 4, kUtfStrict, {kUtfTargetExhausted, 1, {0x41}});
    // One unit is consumed, not two: the pair is left unread as a whole, so a later call won't
    // start at its second half.
    ExpectConversion(to32, Of<UTF16>({0x41, 0xD83D, 0xDE00}), 1, kUtfStrict, {kUtfTargetExhausted, 1, {0x41}});
}

TEST(UtfTest, Utf32SourceProblems) {
    using To8 = int (*)(const UTF32*&, const UTF32*, UTF8*&, UTF8*, int);
    using To16 = int (*)(const UTF32*&, const UTF32*, UTF16*&, UTF16*, int);
    const To8 to8 = ConvertUTF32toUTF8;
    const To16 to16 = ConvertUTF32toUTF16;
    // Beyond U+10FFFF: replaced and reported, and the conversion goes on (to UTF-16 in strict mode the value
    // is dropped).
    for (const int flags : {kUtfStrict, kUtfLenient}) {
        // EF BF BD is U+FFFD, the replacement character. Unlike an illegal surrogate, the bad
        // value is consumed and the letter after it converted, so with this result the source
        // position doesn't point at the culprit.
        ExpectConversion(to8, Of<UTF32>({0x110000, 0x41}), 8, flags, {kUtfSourceIllegal, 2, {0xEF, 0xBF, 0xBD, 0x41}});
    }
    ExpectConversion(to16, Of<UTF32>({0x110000, 0x41}), 8, kUtfStrict, {kUtfSourceIllegal, 2, {0x41}});
    // Lenient mode writes the replacement and reports success, so the caller isn't told.
    ExpectConversion(to16, Of<UTF32>({0xFFFFFFFF, 0x41}), 8, kUtfLenient, {kUtfConversionOk, 2, {0xFFFD, 0x41}});
    // Surrogate values.
    ExpectConversion(to8, Of<UTF32>({0x41, 0xD800}), 8, kUtfStrict, {kUtfSourceIllegal, 1, {0x41}});
    ExpectConversion(to8, Of<UTF32>({0xD800}), 8, kUtfLenient, {kUtfConversionOk, 1, {0xED, 0xA0, 0x80}});
    ExpectConversion(to16, Of<UTF32>({0x41, 0xDFFF}), 8, kUtfStrict, {kUtfSourceIllegal, 1, {0x41}});
    // The two targets differ here: in lenient mode UTF-8 gets the surrogate's own three bytes,
    // while UTF-16 gets the replacement character.
    ExpectConversion(to16, Of<UTF32>({0xDFFF}), 8, kUtfLenient, {kUtfConversionOk, 1, {0xFFFD}});
    // Room: exactly two units hold a pair, one does not.
    ExpectConversion(to16, Of<UTF32>({0x1F600}), 2, kUtfStrict, {kUtfConversionOk, 1, {0xD83D, 0xDE00}});
    // Half a pair is never written, and the source stays where it was.
    ExpectConversion(to16, Of<UTF32>({0x1F600}), 1, kUtfStrict, {kUtfTargetExhausted, 0, {}});
    ExpectConversion(to16, Of<UTF32>({0x41, 0x42}), 1, kUtfStrict, {kUtfTargetExhausted, 1, {0x41}});
    // The letter leaves two of the three units, and the euro sign needs three.
    ExpectConversion(to8, Of<UTF32>({0x41, 0x20AC}), 3, kUtfStrict, {kUtfTargetExhausted, 1, {0x41}});
    // A full target wins over a replacement already reported.
    ExpectConversion(to8, Of<UTF32>({0x110000, 0x20AC}), 4, kUtfStrict, {kUtfTargetExhausted, 1, {0xEF, 0xBF, 0xBD}});
}

TEST(UtfTest, LegalityOfOneSequence) {
    const UTF8 euro[] = {0xE2, 0x82, 0xAC};
    EXPECT_TRUE(isLegalUTF8(euro, 3));
    EXPECT_FALSE(isLegalUTF8(euro, 0));
    // The array has three elements, so the answer for a length of 5 has to come from the length
    // alone.
    EXPECT_FALSE(isLegalUTF8(euro, 5));
    EXPECT_FALSE(isLegalUTF8Sequence(euro, euro + 2));  // cut short
    EXPECT_FALSE(isLegalUTF8Sequence(euro, euro));      // nothing there
    const UTF8 five[] = {0xF8, 0x88, 0x80, 0x80, 0x80};
    // These bytes follow the old five-byte pattern correctly and are refused even so.
    EXPECT_FALSE(isLegalUTF8(five, 5));
}

TEST(UtfTest, CopiesOfZeroTerminatedTexts) {
    EXPECT_EQ(utf8to16(nullptr), nullptr);
    EXPECT_EQ(utf16to8(nullptr), nullptr);

    const UTF8 empty[] = {0};
    const std::unique_ptr<UTF16[]> empty16 = utf8to16(empty);
    // An empty text gives a real copy holding just the terminator, which sets it apart from the
    // null returned for a null source.
    ASSERT_NE(empty16, nullptr);
    EXPECT_EQ(empty16[0], 0);

    const UTF8 text[] = {'a', 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80, 0};
    const std::unique_ptr<UTF16[]> text16 = utf8to16(text);
    ASSERT_NE(text16, nullptr);
    // Five units: the letter, the euro sign, the two halves of the pair and the terminator.
    EXPECT_EQ(Units16(text16.get(), text16.get() + 5), (Units16{'a', 0x20AC, 0xD83D, 0xDE00, 0}));
    const std::unique_ptr<UTF8[]> back = utf16to8(text16.get());
    ASSERT_NE(back, nullptr);
    // The nine bytes compared include the terminator, so the way back has to restore it as well.
    EXPECT_EQ(Bytes(back.get(), back.get() + sizeof(text)), Bytes(text, text + sizeof(text)));

    const UTF8 illegal[] = {'a', 0xC0, 0xAF, 0};
    // An illegal sequence gives no copy at all, not even the part before it.
    EXPECT_EQ(utf8to16(illegal), nullptr);
    // A lone surrogate passes: the copy is lenient.
    const UTF16 lone[] = {0xD83D, 'b', 0};
    const std::unique_ptr<UTF8[]> lone8 = utf16to8(lone);
    ASSERT_NE(lone8, nullptr);
    // 0xD83D alone becomes ED A0 BD, and the letter and the terminator follow.
    EXPECT_EQ(Bytes(lone8.get(), lone8.get() + 5), (Bytes{0xED, 0xA0, 0xBD, 'b', 0}));
}

}  // namespace
}  // namespace Quenvaro
