/*
 * Exercises the routines that find and replace identifiers in shader source, strip comments, cut
 * the main function and name the values packed four to a slot. The boundary rule tested first
 * decides the search cases, and those rules in turn decide what the replacements may touch. Packed
 * positions are pairs of slot and component, and the same carry from w to the next slot's x shapes
 * the reads and writes. Output arguments mostly start with stale values, so a routine that forgets
 * to set one fails.
 */
#include "shaders/shader_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "materials/track_material.h"

namespace Quenvaro {
namespace {

// Takes the length from the string itself, since building from c_str() alone would stop at the
// first zero byte and hide whatever follows it.
std::string Str(const CKyrelString& text) {
    return {text.c_str(), static_cast<size_t>(text.length())};
}

// A counted string, so that texts holding zero bytes keep them.
CKyrelString Text(const std::string& bytes) {
    // The string gets its full length first because copy() writes straight into the buffer and
    // adds no terminator.
    CKyrelString text(static_cast<int>(bytes.size()));
    bytes.copy(text.data(), bytes.size());
    return text;
}

TEST(ShaderText, BoundaryCharactersAreExactlyTheListedOnes) {
    const std::string boundaries = "\t\n\r !&()+,-/:;<=>?[]|";
    // The counter is an int because a signed char can't hold 128 and the loop would never end. The
    // negative half covers the bytes 128 to 255 once cast.
    for (int c = -128; c < 128; ++c) {
        const bool listed = c != 0 && boundaries.find(static_cast<char>(c)) != std::string::npos;
        EXPECT_EQ(IsPossibleCharBeforeOrAfterVariable(static_cast<char>(c)), listed) << c;
    }
    // A '.' may follow an identifier (a member or a swizzle), never precede one.
    EXPECT_TRUE(IsPossibleCharsAroundVariable(0, 3, "tex.x"));
    EXPECT_FALSE(IsPossibleCharsAroundVariable(1, 3, ".tex"));
    // The length 10 reaches past the end of the text, which counts as a boundary just like the end
    // itself.
    EXPECT_TRUE(IsPossibleCharsAroundVariable(2, 10, "a=tex"));
}

TEST(ShaderText, PlainSearchFindsOnlyWholeWords) {
    struct Case {
        const char* name;
        const char* text;
        int start;
        int pos;
    };
    // Positions count from the start of the text, not from where the search began: "tex1 tex1"
    // searched from 1 gives 5.
    const std::vector<Case> cases = {
        {"tex", "mytex1 tex", 0, 7},  // the byte before the first is no boundary
        {"tex1", "a=tex1.x", 0, 2},   // a '.' after is allowed
        {"tex1", "x*tex1", 0, -1},    // '*' is no boundary character
        {"tex1", "x+tex1", 0, 2},
        {"tex1", "tex1*2", 0, -1},
        {"tex1", "tex1 tex1", 1, 5},
        {"IN.p", ".IN.p", 0, -1},
        {"ab", "x ab", 0, 2},  // a name ending the text
        {"ab",
         "\xff"
         "ab",
         0, -1},            // a byte above 127 is no boundary either
        {"a", "a", 5, -1},  // a start outside the text finds nothing
        {"a", "a", -1, -1},
        {"", "a b", 0, -1},  // an empty name stands nowhere
    };
    for (const Case& c : cases) {
        // Starts at a value no case expects, so a failed search has to write -1 itself.
        int pos = 99;
        EXPECT_EQ(FindVariable(c.name, c.text, c.start, pos), c.pos >= 0) << c.name << " in " << c.text;
        EXPECT_EQ(pos, c.pos) << c.name << " in " << c.text;
    }
}

TEST(ShaderText, IndexedSearchReportsTheIndexAndTheWholeUse) {
    struct Case {
        const char* name;
        // True when the index stands in brackets after the name, false when its digits follow the
        // name directly.
        bool bracketed;
        const char* text;
        int index;
        int pos;
        int length;
    };
    // The length covers the name, any blanks, the brackets and the digits: "gl_TexCoord [ 3 ]" is
    // 11 + 6 = 17. A name without a complete index is passed over and the search goes on, and an
    // index too large for an int is held at INT_MAX while all its digits still count in the
    // length.
    const std::vector<Case> cases = {
        {"gl_TexCoord", true, "a=gl_TexCoord [ 3 ];", 3, 2, 17},
        {"gl_TexCoord", true, "gl_TexCoord[]", -1, -1, 0},
        {"gl_TexCoord", true, "gl_TexCoord[a]", -1, -1, 0},
        {"gl_TexCoord", true, "gl_TexCoord[1]x gl_TexCoord[2]", 2, 16, 14},
        {"gl_TexCoord", true, "gl_TexCoord x gl_TexCoord\t[\t12\t]", 12, 14, 18},
        {"gl_TexCoord", true, "gl_TexCoord [", -1, -1, 0},
        {"gl_TexCoord", true, "gl_TexCoord[ 7", -1, -1, 0},
        {"IN.uv", false, "c=IN.uv12.x;", 12, 2, 7},
        {"IN.uv", false, "IN.uvw IN.uv0", 0, 7, 6},
        {"IN.uv", false, "IN.uv", -1, -1, 0},
        {"IN.uv", false, "myIN.uv1 (IN.uv1)", 1, 10, 6},
        {"IN.uv", false, "IN.uv1*2", -1, -1, 0},
        {"IN.uv", false, "IN.uv99999999999999", INT_MAX, 0, 19},
    };
    for (const Case& c : cases) {
        int pos = 99;
        int length = 99;
        // The result is the index, so 0 is a valid find, as with "IN.uv0", and only -1 means that
        // nothing was found.
        EXPECT_EQ(FindVariable(c.name, c.bracketed, c.text, 0, pos, length), c.index) << c.text;
        EXPECT_EQ(pos, c.pos) << c.text;
        EXPECT_EQ(length, c.length) << c.text;
    }
    int pos = 0;
    int length = 0;
    // Starting at 1 skips the use at 0, so the second one is reported with its own index 2.
    EXPECT_EQ(FindVariable("IN.uv", false, "IN.uv1 IN.uv2", 1, pos, length), 2);
    EXPECT_EQ(pos, 7);
}

TEST(ShaderText, IgnoreSpacesStopsAtTheFirstOtherByteOrTheEnd) {
    // Spaces and tabs are skipped but a line feed is not. A text blank to its end gives its
    // length, and a start beyond the end comes back unchanged.
    EXPECT_EQ(IgnoreSpaces(1, "a \t b"), 4);
    EXPECT_EQ(IgnoreSpaces(0, "x "), 0);
    EXPECT_EQ(IgnoreSpaces(1, "x \t"), 3);
    EXPECT_EQ(IgnoreSpaces(7, "  "), 7);
    EXPECT_EQ(IgnoreSpaces(0, "\n"), 0);
}

TEST(ShaderText, ReplacementsSearchOnBehindWhatTheyWrote) {
    struct Case {
        const char* name;
        const char* replacement;
        const char* text;
        const char* out;
        int count;
    };
    // Replacing "x" by "x+x" would never finish if the search went back into the new text; going
    // on behind it gives exactly 2. In "xxx xx" both hits inside the first word have an x beside
    // them, so only the last word changes.
    for (const Case& c :
         std::vector<Case>{{"gain", "_sm_const0", "gain+again*gain gain", "_sm_const0+again*gain _sm_const0", 2},
                           {"x", "x+x", "x;x", "x+x;x+x", 2},
                           {"xx", "y", "xxx xx", "xxx y", 1},
                           // The byte before a later use is the last byte written.
                           {"-a", "(", "-a-a", "((", 2},
                           {"-a", "Q", "-a-a", "Q-a", 1},
                           {"", "Q", "a b", "a b", 0}}) {
        CKyrelString text = c.text;
        EXPECT_EQ(ReplaceVariable(c.name, c.replacement, text), c.count) << c.text;
        EXPECT_EQ(Str(text), c.out) << c.text;
    }

    CKyrelString text = "tex1+tex0*tex9+(tex2)+gl_TexCoord [1]";
    // Maps the index n to 2 - n, so a replacement that kept the old number would show: tex2 must
    // become _sm_tex0.
    const auto slots = [](int n) { return n < 3 ? CKyrelString(("_sm_tex" + std::to_string(2 - n)).c_str()) : ""; };
    // tex0 has a '*' behind it and tex9 one before it. As '*' is no boundary, neither is found,
    // and the count is 2.
    EXPECT_EQ(ReplaceIndexedVariable("tex", false, text, slots), 2);
    EXPECT_EQ(Str(text), "_sm_tex1+tex0*tex9+(_sm_tex0)+gl_TexCoord [1]");
    // The blank before the bracket belongs to the use and goes with it, leaving "uv1" alone.
    EXPECT_EQ(ReplaceIndexedVariable("gl_TexCoord", true, text, [](int n) { return n == 1 ? "uv1" : ""; }), 1);
    EXPECT_EQ(Str(text), "_sm_tex1+tex0*tex9+(_sm_tex0)+uv1");
}

TEST(ShaderText, NamesOfVertexData) {
    struct Case {
        bool glsl, pixel, out;
        const char* name;
        bool bracketed;
    };
    // Of the GLSL cases, only the vertex input has its number directly after the name; the other
    // two use the bracketed gl_TexCoord.
    for (const Case& c : std::vector<Case>{{false, false, false, "IN.uv", false},
                                           {false, true, true, "OUT.uv", false},
                                           {true, false, false, "gl_MultiTexCoord", false},
                                           {true, true, false, "gl_TexCoord", true},
                                           {true, false, true, "gl_TexCoord", true}}) {
        CKyrelString name;
        // Starts as the opposite of the expected value, so the call must set it in each case.
        bool bracketed = !c.bracketed;
        GetTexcoordName(c.glsl, c.pixel, c.out, name, bracketed);
        EXPECT_EQ(Str(name), c.name);
        EXPECT_EQ(bracketed, c.bracketed);
    }
    CKyrelString position;
    GetPositionName(false, position);
    EXPECT_EQ(Str(position), "IN.pos");
    // The same string is passed again, so the name must replace "IN.pos" and not be added to it.
    GetPositionName(true, position);
    EXPECT_EQ(Str(position), "pos");

    const std::vector<std::string> hlsl = {"", "float", "float2", "float3", "float4", ""};
    const std::vector<std::string> glsl = {"", "float", "vec2", "vec3", "vec4", ""};
    // Only 1 to 4 components have a type; the empty first and last entries let the count serve as
    // the index. The count -1 can't index the tables and is checked on its own below.
    for (int count = 0; count <= 5; ++count) {
        EXPECT_EQ(Str(GetVariableTypeName(false, count)), hlsl[static_cast<size_t>(count)]);
        EXPECT_EQ(Str(GetVariableTypeName(true, count)), glsl[static_cast<size_t>(count)]);
    }
    EXPECT_EQ(Str(GetVariableTypeName(false, -1)), "");
}

TEST(ShaderText, DeleteRemRemovesClosedCommentsAndAppendsTwoLineEnds) {
    struct Case {
        std::string in;
        std::string out;
    };
    const std::vector<Case> cases = {
        // A line comment takes its CR LF with it, joining the next line to the text before it.
        {"a//c\r\nb", "ab"},
        {"a // one\r\nb // two\r\nc", "a b c"},
        {"a/*x*/b", "ab"},
        // A block comment ends at the first asterisk that a slash follows, however many asterisks come first.
        {"a/*x**/b", "ab"},
        {"a/***/b", "ab"},
        {"/**/x", "x"},
        {"/*/x*/y", "y"},
        {"x/*a*//*b*/y", "xy"},
        // A bare line feed ends a line comment and stays.
        {"a//c\nb", "a\nb"},
        {"a//c\r\r\nb", "ab"},
        {"a//\nb//\n", "a\nb\n"},
        // Left open: the comment stays, and a comment inside it is still found.
        {"a/*open", "a/*open"},
        {"a//open", "a//open"},
        {"/* a // b\r\nc", "/* a c"},
        {"///x\r\ny", "y"},
        {"a/b/c*d", "a/b/c*d"},
        {"", ""},
        {"/", "/"},
        // Quotes are not known.
        {"s=\"//\";\r\nt", "s=\"t"},
        {std::string("a\0b//c\r\nd", 9), std::string("a\0bd", 4)},
    };
    for (const Case& c : cases) {
        CKyrelString text = Text(c.in);
        DeleteRem(text);
        // The two line ends are added to every result, even when the text was empty or had no
        // comment.
        EXPECT_EQ(Str(text), c.out + "\r\n\r\n") << c.in;
    }
}

TEST(ShaderText, SplitMainFunctionCutsAtTheBraceThatClosesTheBody) {
    struct Case {
        const char* text;
        const char* body;
        const char* rest;
    };
    // The text starts behind the opening brace of the function, so the first brace without a
    // partner ends the body and stays at the head of the rest. In "a{b}c}d" the inner pair cancels
    // out and the cut falls at the second '}'. Without such a brace, as in "{{}", all of it is
    // body.
    for (const Case& c : std::vector<Case>{{"a{b}c}d", "a{b}c", "}d"},
                                           {"}", "", "}"},
                                           {"abc", "abc", ""},
                                           {"{{}", "{{}", ""},
                                           {"", "", ""},
                                           {"x}}", "x", "}}"}}) {
        CKyrelString body = "old";
        CKyrelString rest = "old";
        SplitMainFunction(c.text, body, rest);
        EXPECT_EQ(Str(body), c.body) << c.text;
        EXPECT_EQ(Str(rest), c.rest) << c.text;
    }
    // The text may also receive the body.
    CKyrelString text = "a}b";
    CKyrelString rest;
    // The rest must come from the text as it was before "a" was stored in it.
    SplitMainFunction(text, text, rest);
    EXPECT_EQ(Str(text), "a");
    EXPECT_EQ(Str(rest), "}b");
}

TEST(ShaderText, ChangeTextReplacesARangeCutToTheText) {
    struct Case {
        const char* replacement;
        int pos;
        int length;
        const char* out;
    };
    // The start is moved into the text and the length is then applied from there: -3 becomes 0 and
    // the length 1 still removes the 'a'. A start of 9 appends, and a negative length removes
    // nothing, so the new text is just inserted.
    for (const Case& c : std::vector<Case>{{"XY", 1, 2, "aXYd"},
                                           {"Z", 2, 100, "abZ"},
                                           {"Z", 9, 1, "abcdZ"},
                                           {"Z", -3, 1, "Zbcd"},
                                           {"", 0, 4, ""},
                                           {"Z", 1, -5, "aZbcd"}}) {
        CKyrelString text = "abcd";
        // The result is the length of the inserted text, not that of the whole string.
        EXPECT_EQ(ChangeText(c.replacement, c.pos, c.length, text), CKyrelString(c.replacement).length());
        EXPECT_EQ(Str(text), c.out) << c.replacement << " at " << c.pos;
    }
}

TEST(ShaderText, NamesOfPackedValues) {
    EXPECT_EQ(GetShaderMergeVariableNameLastChar(0), 'x');
    EXPECT_EQ(GetShaderMergeVariableNameLastChar(3), 'w');
    // A component outside 0 to 3 has no letter and gives a zero character.
    EXPECT_EQ(GetShaderMergeVariableNameLastChar(4), '\0');
    EXPECT_EQ(GetShaderMergeVariableNameLastChar(-1), '\0');
    EXPECT_EQ(Str(GetShaderMergeVariableName(2, 2)), "_sm_2.z");
    EXPECT_EQ(Str(GetShaderMergeVariableName(10, 3)), "_sm_10.w");

    int slot = 0;
    int component = 3;
    // Both arguments are changed in place: after w of slot 0 comes x of slot 1.
    IncShaderMergeVariableName(slot, component);
    EXPECT_EQ(slot, 1);
    EXPECT_EQ(component, 0);
    IncShaderMergeVariableName(slot, component);
    EXPECT_EQ(slot, 1);
    EXPECT_EQ(component, 1);
    // Only w moves on to the next slot: a component beyond it counts on in the same slot.
    component = 4;
    IncShaderMergeVariableName(slot, component);
    EXPECT_EQ(slot, 1);
    EXPECT_EQ(component, 5);

    // HLSL reaches the value through its IN or OUT structure; GLSL uses the bare name in both
    // directions.
    EXPECT_EQ(Str(GetShaderMergeIDName(false, false)), "IN._sm_0.x");
    EXPECT_EQ(Str(GetShaderMergeIDName(false, true)), "OUT._sm_0.x");
    EXPECT_EQ(Str(GetShaderMergeIDName(true, false)), "_sm_0.x");
    EXPECT_EQ(Str(GetShaderMergeIDName(true, true)), "_sm_0.x");
    EXPECT_EQ(Str(GetShaderMergeVaryingName(1, 0)), "_sm_varying1_0");
    // The underscore keeps the two numbers apart: without it, 4 and 12 would read the same as 41
    // and 2.
    EXPECT_EQ(Str(GetShaderMergeVaryingName(4, 12)), "_sm_varying4_12");
}

TEST(ShaderText, ReadsOfPackedComponents) {
    struct Case {
        bool glsl;
        int count, slot, component;
        const char* text;
    };
    // A read is one swizzle as long as component + count is at most 4; beyond that the parts are
    // listed in a constructor. Three from z give 2 + 3 = 5, so z and w of slot 0 are followed by x
    // of slot 1. A count of 0 reads one component, and five have no type name, leaving bare
    // parentheses.
    const std::vector<Case> cases = {
        {false, 1, 0, 1, "IN._sm_0.y"},
        {false, 4, 0, 0, "IN._sm_0.xyzw"},
        {false, 3, 1, 1, "IN._sm_1.yzw"},
        {false, 0, 2, 1, "IN._sm_2.y"},
        {false, 2, 0, 3, "float2(IN._sm_0.w, IN._sm_1.x)"},
        {false, 3, 0, 2, "float3(IN._sm_0.z, IN._sm_0.w, IN._sm_1.x)"},
        {true, 3, 0, 2, "vec3(_sm_0.z, _sm_0.w, _sm_1.x)"},
        {true, 2, 4, 2, "_sm_4.zw"},
        {false, 5, 0, 0, "(IN._sm_0.x, IN._sm_0.y, IN._sm_0.z, IN._sm_0.w, IN._sm_1.x)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Str(GetShaderMergeEqualRightPart(c.glsl, c.count, c.slot, c.component)), c.text);
    }
    EXPECT_EQ(Str(GetShaderTextEqualIn(false, "uv", 2, 0, 1)), "uv=IN._sm_0.yz");
    EXPECT_EQ(Str(GetShaderTextEqualIn(true, "uv", 2, 0, 3)), "uv=vec2(_sm_0.w, _sm_1.x)");
    // An empty name drops the equals sign too, leaving just the expression.
    EXPECT_EQ(Str(GetShaderTextEqualIn(false, "", 1, 3, 3)), "IN._sm_3.w");
}

TEST(ShaderText, WritesOfPackedComponents) {
    struct Case {
        const char* name;
        int count, slot, component;
        const char* text;
    };
    // A value that fits one slot is written by a single assignment. One that crosses over needs an
    // assignment per component: the target moves from w to the next x while the source runs on
    // through x, y and z. The last assignment has no semicolon.
    const std::vector<Case> cases = {
        {"p_life", 1, 0, 0, "OUT._sm_0.x=p_life"},
        {"value", 3, 0, 1, "OUT._sm_0.yzw=value"},
        {"v", 0, 1, 2, "OUT._sm_1.z=v"},
        {"uv", 2, 1, 2, "OUT._sm_1.zw=uv"},
        {"value", 3, 0, 2, "OUT._sm_0.z=value.x; OUT._sm_0.w=value.y; OUT._sm_1.x=value.z"},
        {"uv", 2, 2, 3, "OUT._sm_2.w=uv.x; OUT._sm_3.x=uv.y"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Str(GetShaderTextEqualOut(c.name, c.count, c.slot, c.component)), c.text);
    }
}

TEST(ShaderText, DeclarationsOfPackedSlotsAreAppended) {
    CKyrelString text = "X";
    // The count is in components: 6 makes one full slot and a float2, and the slot number is also
    // the TEXCOORD number.
    GetShaderMergeStructText(false, 6, text);
    EXPECT_EQ(Str(text), "X\t// ShaderMerge Data\r\n\tfloat4 _sm_0 : TEXCOORD0;\r\n\tfloat2 _sm_1 : TEXCOORD1;\r\n");

    text = "";
    GetShaderMergeStructText(true, 5, text);
    EXPECT_EQ(Str(text), "// ShaderMerge Data\r\nvarying vec4 _sm_0;\r\nvarying float _sm_1;\r\n");

    text = "";
    // An exact multiple of four must not leave an empty third slot behind.
    GetShaderMergeStructText(false, 8, text);
    EXPECT_EQ(Str(text), "\t// ShaderMerge Data\r\n\tfloat4 _sm_0 : TEXCOORD0;\r\n\tfloat4 _sm_1 : TEXCOORD1;\r\n");

    // With nothing packed, even the heading comment is left out.
    for (int count : {0, -3}) {
        text = "X";
        GetShaderMergeStructText(false, count, text);
        EXPECT_EQ(Str(text), "X");
    }
}

// Does nothing when called; the tests need only a step pointer that isn't null.
void NoStep(TRANSFORM_UV*) {}

TEST(ShaderText, CompareTracksTellsCoordinateSourcesApart) {
    CTrackMaterial a(nullptr);
    CTrackMaterial b(nullptr);
    CTrackMaterial animated(nullptr);
    animated.uv_steps[0] = &NoStep;
    EXPECT_TRUE(CompareTracks(&a, &b));
    EXPECT_TRUE(CompareTracks(&animated, &animated));
    EXPECT_FALSE(CompareTracks(&a, &animated));
    EXPECT_FALSE(CompareTracks(&animated, &b));
    // A null track compares like one without coordinate steps: equal to the plain material,
    // different from the animated one.
    EXPECT_TRUE(CompareTracks(&a, nullptr));
    EXPECT_FALSE(CompareTracks(nullptr, &animated));
}

}  // namespace
}  // namespace Quenvaro
