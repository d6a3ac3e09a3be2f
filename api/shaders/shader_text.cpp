/*
 * Finds and replaces identifiers in shader source and writes the text for values packed into
 * four-component slots. The searches run on views of the text and accept a name that stands alone;
 * the replace functions build their result in a separate string and assign it at the end. The
 * generated declarations, reads and writes agree because they number slots and components by the
 * same rule. DeleteRem belongs before SplitMainFunction, which counts braces wherever they stand,
 * in comments too.
 */
#include "shaders/shader_text.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include "materials/track_material.h"

namespace Quenvaro {

namespace {

constexpr char kTab = '\t';
constexpr char kLineFeed = '\n';
constexpr char kCarriageReturn = '\r';
constexpr const char* kLineEnd = "\r\n";
constexpr int kComponentsPerSlot = 4;
constexpr const char* kComponentLetters = "xyzw";
constexpr const char* kInputPrefix = "IN.";
constexpr const char* kOutputPrefix = "OUT.";

// The view borrows the bytes of `text` and counts them by length, so a zero byte does not end it.
// It holds while `text` is unchanged, which is why the functions that edit a text assign to it
// last.
std::string_view View(const CKyrelString& text) {
    return {text.c_str(), static_cast<size_t>(text.length())};
}

// Counted, so that a text holding a zero byte keeps every byte.
CKyrelString ToKyrel(std::string_view bytes) {
    CKyrelString result(static_cast<int>(bytes.size()));
    // An empty view may hold a null pointer, which memcpy must not get even for zero bytes.
    if (!bytes.empty()) {
        std::memcpy(result.data(), bytes.data(), bytes.size());
    }
    return result;
}

void AppendNumber(std::string& out, int64_t value) {
    // The longest 64-bit value takes 20 characters with its sign, so the conversion cannot run out
    // of room. to_chars writes no terminator, hence the append up to `written.ptr`.
    char buffer[24];
    const auto written = std::to_chars(buffer, buffer + sizeof(buffer), value);
    out.append(buffer, written.ptr);
}

void AppendLetter(std::string& out, int component) {
    const char letter = GetShaderMergeVariableNameLastChar(component);
    if (letter != '\0') {
        out += letter;
    }
}

// Slot 2 and component 2 give _sm_2.z. A component outside 0 to 3 leaves the name ending in the
// dot, because AppendLetter then adds nothing.
void AppendPackedName(std::string& out, int slot, int component) {
    out += kShaderMergePrefix;
    AppendNumber(out, slot);
    out += '.';
    AppendLetter(out, component);
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Whether all `count` components from `component` on lie in one slot; 64 bits so that no sum overflows.
bool FitsInOneSlot(int count, int component) {
    return static_cast<int64_t>(component) + count <= kComponentsPerSlot;
}

// The position just past a span, kept in 64 bits for spans that reach past the largest int.
int64_t SpanEnd(int pos, int length) {
    return static_cast<int64_t>(pos) + length;
}

}  // namespace

// Letters, digits and '_' are not in the list, so a search for `uv` passes over `uv2` and `my_uv`.
// The '.' is missing too, so the `uv` in `IN.uv` does not stand alone; the callers accept a '.'
// behind a name themselves, for uses such as `uv.x`.
bool IsPossibleCharBeforeOrAfterVariable(char c) {
    switch (c) {
        case kTab:
        case kLineFeed:
        case kCarriageReturn:
        case ' ':
        case '!':
        case '&':
        case '(':
        case ')':
        case '+':
        case ',':
        case '-':
        case '/':
        case ':':
        case ';':
        case '<':
        case '=':
        case '>':
        case '?':
        case '[':
        case ']':
        case '|':
            return true;
        default:
            return false;
    }
}

bool IsPossibleCharsAroundVariable(int pos, int length, const CKyrelString& text) {
    if (pos != 0 && !IsPossibleCharBeforeOrAfterVariable(text[pos - 1])) {
        return false;
    }
    const int64_t end = SpanEnd(pos, length);
    if (end >= text.length()) {
        return true;
    }
    const char after = text[static_cast<int>(end)];
    return IsPossibleCharBeforeOrAfterVariable(after) || after == '.';
}

int IgnoreSpaces(int pos, const CKyrelString& text) {
    // Beyond the terminator every read repeats the last byte, so the walk stops at the end of the text.
    while (pos < text.length() && (text[pos] == kTab || text[pos] == ' ')) {
        ++pos;
    }
    return pos;
}

namespace {

// The searches work on a view of the text and the byte that stands before the view (as an unsigned byte), or
// `kTextStart` when the view starts the text. A replacement loop then searches the rest of the original text behind
// what it has written, with the last byte written before it, instead of the whole text again after every change.
constexpr int kTextStart = -1;

bool StandsAlone(std::string_view text, int before, size_t pos, size_t length) {
    // The unsigned cast keeps byte 0xFF at 255; where char is signed it would otherwise become -1
    // and pass for kTextStart.
    const int previous = pos > 0 ? static_cast<unsigned char>(text[pos - 1]) : before;
    if (previous != kTextStart && !IsPossibleCharBeforeOrAfterVariable(static_cast<char>(previous))) {
        return false;
    }
    if (pos + length >= text.size()) {
        return true;
    }
    const char after = text[pos + length];
    return IsPossibleCharBeforeOrAfterVariable(after) || after == '.';
}

size_t SkipBlanks(std::string_view text, size_t pos) {
    while (pos < text.size() && (text[pos] == kTab || text[pos] == ' ')) {
        ++pos;
    }
    return pos;
}

size_t FindWhole(std::string_view text, int before, std::string_view name, size_t start) {
    // An empty name could be found without moving forward, and the loop in ReplaceVariable might
    // then never end.
    if (name.empty()) {
        return std::string_view::npos;
    }
    for (size_t found = text.find(name, start); found != std::string_view::npos; found = text.find(name, found + 1)) {
        if (StandsAlone(text, before, found, name.size())) {
            return found;
        }
    }
    return std::string_view::npos;
}

// The first indexed use of `name` at or after `start`: its index, and in `pos` and `length` its span.
int FindIndexed(std::string_view text, int before, std::string_view name, bool bracketed, size_t start, size_t& pos,
                size_t& length) {
    if (name.empty()) {
        return -1;
    }
    size_t search = start;
    while (true) {
        const size_t found = text.find(name, search);
        if (found == std::string_view::npos) {
            return -1;
        }
        size_t at = found + name.size();
        if (bracketed) {
            at = SkipBlanks(text, at);
            if (at >= text.size() || text[at] != '[') {
                search = at;
                continue;
            }
            at = SkipBlanks(text, at + 1);
        }
        const size_t digits = at;
        // Saturated: an index beyond the int range names no set anyway.
        int64_t number = 0;
        while (at < text.size() && IsDigit(text[at])) {
            // Clamping after each digit keeps the next product well inside 64 bits however many
            // digits follow: 99999999999 ends as 2147483647, not as a wrapped small index that
            // could match a real set.
            number = std::min<int64_t>(number * 10 + (text[at] - '0'), INT_MAX);
            ++at;
        }
        const bool has_digits = at > digits;
        if (bracketed) {
            at = SkipBlanks(text, at);
            if (has_digits && at < text.size() && text[at] == ']') {
                // The closing bracket belongs to the span, so the boundary test looks at the bytes
                // before the name and after the ']'. `gl_TexCoord[0].xy` passes with the span
                // `gl_TexCoord[0]`.
                if (StandsAlone(text, before, found, at + 1 - found)) {
                    pos = found;
                    length = at + 1 - found;
                    return static_cast<int>(number);
                }
                ++at;
            }
            // The search resumes where the pattern broke, not behind a later bracket, so in
            // `name[name[1]]` the inner use is still found and answers 1.
            search = at;
        } else {
            // The digits have been read to their end, so `IN.uv12` answers 12 and not 1, and
            // `IN.uv1x` fails the boundary test.
            if (has_digits && StandsAlone(text, before, found, at - found)) {
                pos = found;
                length = at - found;
                return static_cast<int>(number);
            }
            search = found + name.size();
        }
    }
}

bool IsInside(const CKyrelString& text, int start) {
    return start >= 0 && start < text.length();
}

}  // namespace

bool FindVariable(const CKyrelString& name, const CKyrelString& text, int start, int& pos) {
    pos = -1;
    if (!IsInside(text, start)) {
        return false;
    }
    // The whole text is viewed and `start` passed separately, so the byte before `start` takes
    // part in the test: starting at position 2 of `myuv` does not find `uv`.
    const size_t found = FindWhole(View(text), kTextStart, View(name), static_cast<size_t>(start));
    if (found == std::string_view::npos) {
        return false;
    }
    pos = static_cast<int>(found);
    return true;
}

int FindVariable(const CKyrelString& name, bool bracketed, const CKyrelString& text, int start, int& pos, int& length) {
    pos = -1;
    length = 0;
    if (!IsInside(text, start)) {
        return -1;
    }
    size_t found = 0;
    size_t span = 0;
    const int index =
        FindIndexed(View(text), kTextStart, View(name), bracketed, static_cast<size_t>(start), found, span);
    if (index >= 0) {
        pos = static_cast<int>(found);
        length = static_cast<int>(span);
    }
    return index;
}

int ReplaceVariable(const CKyrelString& name, const CKyrelString& replacement, CKyrelString& text) {
    const std::string_view in = View(text);
    std::string out;
    size_t copied = 0;
    int replaced = 0;
    while (true) {
        // The byte before the rest is the last one written, not the one in the original, so
        // boundaries are judged in the resulting text. An empty `out` counts as the start of the
        // text, which also holds after an empty replacement at position 0.
        const int before = out.empty() ? kTextStart : static_cast<unsigned char>(out.back());
        const size_t found = FindWhole(in.substr(copied), before, View(name), 0);
        if (found == std::string_view::npos) {
            break;
        }
        out.append(in.substr(copied, found));
        out.append(View(replacement));
        // `copied` moves past the name in the original, so inserted text is not searched and a
        // replacement that contains `name`, such as `IN.pos` for `pos`, cannot repeat without end.
        copied += found + static_cast<size_t>(name.length());
        ++replaced;
    }
    if (replaced > 0) {
        out.append(in.substr(copied));
        text = ToKyrel(out);
    }
    return replaced;
}

int ReplaceIndexedVariable(const CKyrelString& name, bool bracketed, CKyrelString& text,
                           const std::function<CKyrelString(int index)>& replace) {
    const std::string_view in = View(text);
    std::string out;
    size_t copied = 0;
    int replaced = 0;
    while (true) {
        const int before = out.empty() ? kTextStart : static_cast<unsigned char>(out.back());
        size_t found = 0;
        size_t span = 0;
        const int index = FindIndexed(in.substr(copied), before, View(name), bracketed, 0, found, span);
        if (index < 0) {
            break;
        }
        // The callback runs once for each use found, in text order, so a repeated index is asked
        // again. It must leave `text` alone, since `in` still points into it, and it may receive
        // the clamped 2147483647.
        const CKyrelString replacement = replace(index);
        // A use without a replacement stays, and the search goes on behind it.
        out.append(in.substr(copied, found));
        out.append(replacement.empty() ? in.substr(copied + found, span) : View(replacement));
        copied += found + span;
        replaced += replacement.empty() ? 0 : 1;
    }
    if (copied > 0) {
        out.append(in.substr(copied));
        text = ToKyrel(out);
    }
    return replaced;
}

// `name` and `bracketed` fit the arguments of the indexed searches, which look for the number:
// `IN.uv` finds IN.uv0, and `gl_TexCoord` with brackets finds gl_TexCoord[0]. `pixel` matters in
// GLSL alone, where the vertex input is the one unbracketed case.
void GetTexcoordName(bool glsl, bool pixel, bool out, CKyrelString& name, bool& bracketed) {
    if (!glsl) {
        name = out ? "OUT.uv" : "IN.uv";
        bracketed = false;
    } else if (!pixel && !out) {
        name = "gl_MultiTexCoord";
        bracketed = false;
    } else {
        name = "gl_TexCoord";
        bracketed = true;
    }
}

void GetPositionName(bool glsl, CKyrelString& name) {
    name = glsl ? "pos" : "IN.pos";
}

CKyrelString GetVariableTypeName(bool glsl, int count) {
    switch (count) {
        case 1:
            return "float";
        case 2:
            return glsl ? "vec2" : "float2";
        case 3:
            return glsl ? "vec3" : "float3";
        case 4:
            return glsl ? "vec4" : "float4";
        default:
            return CKyrelString();
    }
}

void DeleteRem(CKyrelString& text) {
    const std::string_view in = View(text);
    const size_t size = in.size();
    std::string out;
    out.reserve(size + 4);
    // Once a search for a comment's end fails, every later search for the same end fails too; remembering
    // that keeps a text full of unclosed comments from being searched to its end again and again.
    size_t no_line_end_from = std::string_view::npos;
    size_t no_block_end_from = std::string_view::npos;
    size_t copied = 0;
    bool after_slash = false;
    size_t i = 0;
    while (i < size) {
        const char c = in[i];
        if (!after_slash) {
            after_slash = c == '/';
            ++i;
            continue;
        }
        after_slash = false;
        if (c != '/' && c != '*') {
            ++i;
            continue;
        }
        const size_t from = i + 1;
        size_t end = std::string_view::npos;
        if (c == '/') {
            // A line comment takes its CR LF with it, but stops before a bare line feed, which stays.
            if (from < no_line_end_from) {
                const size_t feed = in.find(kLineFeed, from);
                if (feed == std::string_view::npos) {
                    no_line_end_from = from;
                } else {
                    end = feed > from && in[feed - 1] == kCarriageReturn ? feed + 1 : feed;
                }
            }
        } else if (from < no_block_end_from) {
            const size_t close = in.find("*/", from);
            if (close == std::string_view::npos) {
                no_block_end_from = from;
            } else {
                end = close + 2;
            }
        }
        if (end == std::string_view::npos) {
            // Left open: the comment stays, and the scan goes on inside it.
            ++i;
            continue;
        }
        out.append(in.substr(copied, i - 1 - copied));
        copied = end;
        i = end;
    }
    out.append(in.substr(copied));
    out += "\r\n\r\n";
    text = ToKyrel(out);
}

// `depth` counts the braces opened since the start and not yet closed, so a closing one met at 0
// ends the function: `a{b}c}d` gives `a{b}c` and `}d`.
void SplitMainFunction(const CKyrelString& text, CKyrelString& body, CKyrelString& rest) {
    const std::string_view in = View(text);
    int depth = 0;
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '{') {
            ++depth;
        } else if (in[i] == '}') {
            if (depth == 0) {
                // The first part is copied before `rest` is written, and `body` is written last,
                // so either output may be the same object as `text`.
                CKyrelString before = ToKyrel(in.substr(0, i));
                rest = ToKyrel(in.substr(i));
                body = std::move(before);
                return;
            }
            --depth;
        }
    }
    CKyrelString whole = text;
    rest = CKyrelString();
    body = std::move(whole);
}

int ChangeText(const CKyrelString& replacement, int pos, int length, CKyrelString& text) {
    const std::string_view in = View(text);
    // A negative `pos` becomes 0 and one past the end appends. With 5 bytes, pos 2 and length 10,
    // `count` is cut to 3; a negative length removes nothing, which makes the call a plain
    // insertion.
    const size_t from = static_cast<size_t>(std::clamp(pos, 0, text.length()));
    const size_t count = static_cast<size_t>(std::clamp<int64_t>(length, 0, static_cast<int64_t>(in.size() - from)));
    std::string out;
    out.reserve(in.size() - count + static_cast<size_t>(replacement.length()));
    out.append(in.substr(0, from));
    out.append(View(replacement));
    out.append(in.substr(from + count));
    // Read before `text` changes, since `replacement` may be the same object.
    const int replaced = replacement.length();
    text = ToKyrel(out);
    return replaced;
}

char GetShaderMergeVariableNameLastChar(int component) {
    return component >= 0 && component < kComponentsPerSlot ? kComponentLetters[component] : '\0';
}

CKyrelString GetShaderMergeVariableName(int slot, int component) {
    std::string out;
    AppendPackedName(out, slot, component);
    return ToKyrel(out);
}

void IncShaderMergeVariableName(int& slot, int& component) {
    // Only w moves on to the next slot; a component outside x to w just counts on (and names no letter), and
    // both wrap rather than overflow at the end of the range.
    if (component == kComponentsPerSlot - 1) {
        component = 0;
        slot = static_cast<int>(static_cast<unsigned int>(slot) + 1u);
    } else {
        component = static_cast<int>(static_cast<unsigned int>(component) + 1u);
    }
}

// In GLSL `out` makes no difference and the name is _sm_0.x; otherwise it is IN._sm_0.x or
// OUT._sm_0.x.
CKyrelString GetShaderMergeIDName(bool glsl, bool out) {
    std::string text;
    if (!glsl) {
        text = out ? kOutputPrefix : kInputPrefix;
    }
    AppendPackedName(text, 0, 0);
    return ToKyrel(text);
}

CKyrelString GetShaderMergeVaryingName(int group, int index) {
    std::string out = kShaderMergePrefix;
    out += "varying";
    AppendNumber(out, group);
    // The underscore keeps the numbers apart: group 1 with index 10 gives _sm_varying1_10, group
    // 11 with index 0 gives _sm_varying11_0.
    out += '_';
    AppendNumber(out, index);
    return ToKyrel(out);
}

// Three components from y of slot 0 on fit (1 + 3 = 4) and read IN._sm_0.yzw; from z on they cross
// (2 + 3 = 5) and read float3(IN._sm_0.z, IN._sm_0.w, IN._sm_1.x). A count of 0 reads one
// component, like 1. `count` must not exceed 4, as GetVariableTypeName has no type for more.
CKyrelString GetShaderMergeEqualRightPart(bool glsl, int count, int slot, int component) {
    const char* prefix = glsl ? "" : kInputPrefix;
    std::string out;
    if (count == 1 || count == 0 || (count >= 2 && FitsInOneSlot(count, component))) {
        out += prefix;
        AppendPackedName(out, slot, component);
        for (int k = 1; k < count; ++k) {
            AppendLetter(out, component + k);
        }
        return ToKyrel(out);
    }
    out.append(View(GetVariableTypeName(glsl, count)));
    out += '(';
    for (int k = 0; k < count; ++k) {
        if (k > 0) {
            out += ", ";
        }
        out += prefix;
        AppendPackedName(out, slot, component);
        IncShaderMergeVariableName(slot, component);
    }
    out += ')';
    return ToKyrel(out);
}

CKyrelString GetShaderTextEqualIn(bool glsl, const CKyrelString& name, int count, int slot, int component) {
    CKyrelString right = GetShaderMergeEqualRightPart(glsl, count, slot, component);
    if (name.empty()) {
        return right;
    }
    std::string out(View(name));
    out += '=';
    out.append(View(right));
    return ToKyrel(out);
}

// Two components of `uv` from w of slot 0 on give `OUT._sm_0.w=uv.x; OUT._sm_1.x=uv.y`, and from x
// on `OUT._sm_0.xy=uv`. The prefix does not depend on a language, so the result suits text that
// has an OUT structure.
CKyrelString GetShaderTextEqualOut(const CKyrelString& name, int count, int slot, int component) {
    const std::string_view value = View(name);
    std::string out = kOutputPrefix;
    if (count == 1 || count == 0 || FitsInOneSlot(count, component)) {
        AppendPackedName(out, slot, component);
        for (int k = 1; k < count; ++k) {
            AppendLetter(out, component + k);
        }
        out += '=';
        out.append(value);
        return ToKyrel(out);
    }
    for (int k = 0; k < count; ++k) {
        if (k > 0) {
            out += "; ";
            out += kOutputPrefix;
        }
        AppendPackedName(out, slot, component);
        out += '=';
        out.append(value);
        out += '.';
        AppendLetter(out, k);
        IncShaderMergeVariableName(slot, component);
    }
    return ToKyrel(out);
}

// A count of 6 has one full slot and 2 components left over, which gives `float4 _sm_0 :
// TEXCOORD0;` and `float2 _sm_1 : TEXCOORD1;`, or `varying vec4 _sm_0;` and `varying vec2 _sm_1;`
// in GLSL. `count` must cover the last component that the generated reads and writes name.
void GetShaderMergeStructText(bool glsl, int count, CKyrelString& text) {
    // A negative count has no slots, like an empty one.
    if (count <= 0) {
        return;
    }
    std::string out(View(text));
    if (!glsl) {
        out += kTab;
    }
    out += "// ShaderMerge Data";
    out += kLineEnd;
    const auto declare = [&](int slot, int components) {
        if (glsl) {
            out += "varying ";
        } else {
            out += kTab;
        }
        out.append(View(GetVariableTypeName(glsl, components)));
        out += ' ';
        out += kShaderMergePrefix;
        AppendNumber(out, slot);
        if (!glsl) {
            out += " : TEXCOORD";
            AppendNumber(out, slot);
        }
        out += ';';
        out += kLineEnd;
    };
    const int full_slots = count / kComponentsPerSlot;
    for (int slot = 0; slot < full_slots; ++slot) {
        declare(slot, kComponentsPerSlot);
    }
    // Without this test a count of 8 would add a third declaration with an empty type name, since
    // nothing is left over.
    if (count % kComponentsPerSlot != 0) {
        declare(full_slots, count % kComponentsPerSlot);
    }
    text = ToKyrel(out);
}

// The animations themselves are not compared: two different layers answer false as soon as one of
// them animates, even if both do so alike. Two null pointers count as the same layer.
bool CompareTracks(const CTrackMaterial* a, const CTrackMaterial* b) {
    if (a == b) {
        return true;
    }
    // A missing layer animates nothing.
    const bool a_animates = a != nullptr && a->HasUvAnimation();
    const bool b_animates = b != nullptr && b->HasUvAnimation();
    return !a_animates && !b_animates;
}

}  // namespace Quenvaro
