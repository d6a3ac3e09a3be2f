/*
 * Pins down how CKyrelString builds, joins, compares, searches, slices, parses, formats and pads
 * text. The tests share no state: each makes its own strings, so they can run in any order. Many
 * results are compared as C strings, which stop at the first zero byte, so length() is checked as
 * well where the stored length could differ from the visible text. Odd input, such as a null
 * pointer, a negative position or an oversized count, has a defined result here.
 */
#include "foundation/kyrel_string.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <utility>

namespace Quenvaro {
namespace {

TEST(KyrelStringTest, BuildingAndAssigning) {
    const CKyrelString empty;
    EXPECT_EQ(empty.length(), 0);
    EXPECT_STREQ(empty.c_str(), "");
    EXPECT_TRUE(empty == CKyrelString(""));
    EXPECT_TRUE(empty == "");

    EXPECT_STREQ(CKyrelString('q').c_str(), "q");
    EXPECT_EQ(CKyrelString('\0').length(), 0);
    // A zero character adds nothing, so the length stays 2 and no terminator gets counted as text.
    EXPECT_EQ((CKyrelString("ab") + '\0').length(), 2);

    // The counted form reserves room the caller fills; its length is the one asked for.
    CKyrelString counted(3);
    EXPECT_EQ(counted.length(), 3);
    // The length is 3 while the text reads as empty, so the first reserved byte must start as
    // zero.
    EXPECT_STREQ(counted.c_str(), "");
    counted.data()[0] = 'x';
    counted.data()[1] = 'y';
    counted.data()[2] = 'z';
    EXPECT_STREQ(CKyrelString(counted).c_str(), "xyz");

    CKyrelString text("abcdef");
    const CKyrelString& same = text;
    text = same;
    EXPECT_STREQ(text.c_str(), "abcdef");
    // The source points into the buffer being replaced, so its bytes must be taken before that
    // buffer is overwritten or released.
    text = text.c_str() + 2;  // a text taken from the string itself
    EXPECT_STREQ(text.c_str(), "cdef");
    text = static_cast<const char*>(nullptr);
    EXPECT_STREQ(text.c_str(), "");

    CKyrelString source("moved");
    CKyrelString target(std::move(source));
    EXPECT_STREQ(target.c_str(), "moved");
    // A moved-from string is empty.
    EXPECT_STREQ(source.c_str(), "");  // NOLINT(bugprone-use-after-move,clang-analyzer-cplusplus.Move)
    EXPECT_EQ(source.length(), 0);
    source = "again";
    EXPECT_STREQ(source.c_str(), "again");
}

TEST(KyrelStringTest, ConcatenationAndLineEnds) {
    CKyrelString text("ab");
    const CKyrelString returned = text += CKyrelString("cd");
    EXPECT_STREQ(text.c_str(), "abcd");
    EXPECT_STREQ(returned.c_str(), "abcd");
    // Both operands are one object: the four characters to append must survive the growth of the
    // string that holds them.
    text += text;
    EXPECT_STREQ(text.c_str(), "abcdabcd");
    EXPECT_STREQ((CKyrelString("x") + 'y').c_str(), "xy");
    AddEnterToString(text);
    EXPECT_EQ(text.length(), 10);
    EXPECT_STREQ(text.c_str() + 8, "\r\n");
}

TEST(KyrelStringTest, ComparisonIsByteForByte) {
    EXPECT_FALSE(CKyrelString("ab") == CKyrelString("abc"));
    EXPECT_FALSE(CKyrelString("ab") == "abc");
    EXPECT_TRUE(CKyrelString("ab") != "abc");
    EXPECT_TRUE(CKyrelString("ab") != CKyrelString("aB"));
    EXPECT_FALSE(CKyrelString("ab") != CKyrelString("ab"));
    EXPECT_TRUE(CKyrelString("Ab") < CKyrelString("ab"));
    EXPECT_TRUE(CKyrelString("\xE9") > CKyrelString("z"));  // bytes compare unsigned
    EXPECT_FALSE(CKyrelString("a") > CKyrelString("a"));
}

TEST(KyrelStringTest, IndexIsClamped) {
    const CKyrelString abc("abc");
    // Below the start gives the first character and beyond the end the last, but an index equal to
    // the length gives the terminator: 9 reads 'c', 3 reads '\0'.
    EXPECT_EQ(abc[-3], 'a');
    EXPECT_EQ(abc[1], 'b');
    EXPECT_EQ(abc[9], 'c');
    EXPECT_EQ(abc[3], '\0');
    EXPECT_EQ(CKyrelString()[5], '\0');
    EXPECT_EQ(CKyrelString()[-1], '\0');
}

TEST(KyrelStringTest, FindRules) {
    const CKyrelString text("abcab");
    struct Case {
        const char* needle;
        int start;
        int expected;
    };
    // A start that is negative or equal to the length (5) finds nothing. An empty needle matches
    // at the start itself.
    const Case cases[] = {
        {"b", 0, 1},  {"b", 3, 4},    {"b", 5, -1}, {"b", -1, -1}, {"ca", 0, 2},
        {"ab", 1, 3}, {"abc", 1, -1}, {"z", 0, -1}, {"", 2, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text.Find(c.needle, c.start), c.expected) << c.needle << " from " << c.start;
        EXPECT_EQ(text.Find(CKyrelString(c.needle), c.start), c.expected) << c.needle << " from " << c.start;
    }
    EXPECT_EQ(text.FindChar('a', 1), 3);
    EXPECT_EQ(text.FindChar('c', 3), -1);
    EXPECT_EQ(text.FindChar('a', 5), -1);
    EXPECT_EQ(text.FindChar('a', -1), -1);
    // The start rule wins over the empty needle: 0 is already the length here, so the answer is
    // -1.
    EXPECT_EQ(CKyrelString().Find("", 0), -1);
}

TEST(KyrelStringTest, RangesAreCutToTheText) {
    const CKyrelString text("abcdef");
    struct Case {
        int start;
        int count;
        const char* expected;
    };
    // A negative start still uses up count: {-2, 4} spans -2 to 1, leaving "ab", and {-5, 3} ends
    // before the text. With INT_MAX, start + count would overflow an int.
    const Case cases[] = {
        {1, 3, "bcd"}, {0, 6, "abcdef"}, {4, 10, "ef"}, {-2, 4, "ab"},        {6, 1, ""},
        {9, 2, ""},    {2, -1, ""},      {-5, 3, ""},   {2, INT_MAX, "cdef"},
    };
    for (const Case& c : cases) {
        const CKyrelString cut = text.substr(c.start, c.count);
        EXPECT_STREQ(cut.c_str(), c.expected) << c.start << ", " << c.count;
        EXPECT_EQ(cut.length(), static_cast<int>(std::string(c.expected).size()));
        EXPECT_STREQ(text.Mid(c.start, c.count).c_str(), c.expected);
    }
    EXPECT_STREQ(text.Left(2).c_str(), "ab");
    EXPECT_STREQ(text.Left(20).c_str(), "abcdef");
    EXPECT_STREQ(text.Left(-1).c_str(), "");
    EXPECT_STREQ(text.Right(2).c_str(), "ef");
    EXPECT_STREQ(text.Right(20).c_str(), "abcdef");
    EXPECT_STREQ(text.Right(-1).c_str(), "");
}

TEST(KyrelStringTest, PathOnly) {
    // The cut falls at the last separator of either kind, and that separator is dropped.
    EXPECT_STREQ(CKyrelString("a/b\\c.txt").GetPathOnly().c_str(), "a/b");
    EXPECT_STREQ(CKyrelString("a\\b/c.txt").GetPathOnly().c_str(), "a\\b");
    EXPECT_STREQ(CKyrelString("c.txt").GetPathOnly().c_str(), "");
    // A file in the root gives the same empty path as a bare file name.
    EXPECT_STREQ(CKyrelString("/c.txt").GetPathOnly().c_str(), "");
    EXPECT_STREQ(CKyrelString("dir/").GetPathOnly().c_str(), "dir");
}

TEST(KyrelStringTest, NumbersFromText) {
    struct IntCase {
        const char* text;
        int expected;
    };
    // Leading white space and one sign are accepted, and parsing stops at the first non-digit, so
    // "- 3" gives 0. Values out of range stick at the nearest int limit.
    const IntCase ints[] = {
        {"42", 42},
        {"  -17xyz", -17},
        {"+8", 8},
        {"\t\n 5", 5},
        {"abc", 0},
        {"", 0},
        {"- 3", 0},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"99999999999999999999", INT_MAX},
        {"-99999999999", INT_MIN},
    };
    for (const IntCase& c : ints) {
        EXPECT_EQ(CKyrelString(c.text).StringToInt(), c.expected) << c.text;
    }
    struct DoubleCase {
        const char* text;
        double expected;
    };
    // A comma ends the number, hexadecimal is read, and overflow gives HUGE_VAL.
    const DoubleCase doubles[] = {
        {"2.5", 2.5}, {" -0.125e2", -12.5}, {"3,5", 3.0}, {"1e400", HUGE_VAL}, {"0x10", 16.0}, {"x", 0.0},
    };
    for (const DoubleCase& c : doubles) {
        EXPECT_EQ(CKyrelString(c.text).StringToDouble(), c.expected) << c.text;
    }
}

TEST(KyrelStringTest, FormatOneNumber) {
    CKyrelString text;
    text.Format("%d", -12);
    EXPECT_STREQ(text.c_str(), "-12");
    text.Format("%u", 4000000000u);
    EXPECT_STREQ(text.c_str(), "4000000000");
    text.Format("%.2f", 3.14159);
    EXPECT_STREQ(text.c_str(), "3.14");
    // 0.25 is exact in binary, so this is a true tie, and it goes to the even digit: 0.2, not 0.3.
    text.Format("%.1f", 0.25f);
    EXPECT_STREQ(text.c_str(), "0.2");
    text.Format("[%c]", 'k');
    EXPECT_STREQ(text.c_str(), "[k]");
    // Longer results are cut to the 31 bytes the format buffer holds.
    text.Format("%040d", 7);
    EXPECT_EQ(text.length(), 31);
    // The full result is 39 zeros and a 7; the cut loses the 7, leaving zeros only.
    EXPECT_EQ(text, CKyrelString(std::string(31, '0').c_str()));
}

TEST(KyrelStringTest, CentringAndReadingTime) {
    CKyrelString text("ab");
    // Five spaces are shared out as two before and three after: the odd one goes to the right.
    text.ToSize(7);
    EXPECT_STREQ(text.c_str(), "  ab   ");
    text = "abc";
    // A size below the length leaves the text whole instead of cutting it.
    text.ToSize(2);
    EXPECT_STREQ(text.c_str(), "abc");
    text.ToSize(3);
    EXPECT_STREQ(text.c_str(), "abc");
    text = "";
    text.ToSize(2);
    EXPECT_STREQ(text.c_str(), "  ");

    // The base is 1000, plus 50 for each character that is not a space: "a b" counts two, "abc"
    // three.
    EXPECT_EQ(CKyrelString("a b").TimeOfReading(), 1100);
    EXPECT_EQ(CKyrelString().TimeOfReading(), 1000);
    EXPECT_EQ(CKyrelString("abc").TimeOfReading(), 1150);
    EXPECT_EQ(CKyrelString(std::string(100000, 'x').c_str()).TimeOfReading(), 5001000);  // beyond int products
}

}  // namespace
}  // namespace Quenvaro
