// The library-wide exports as a host sees them: version, axis conventions, text conversion, teardown.

#include <gtest/gtest.h>
#include <kyrel/kyrel.h>

#include <string>

namespace {

TEST(HostLibrary, VersionIsTheSameTextAtTheSameAddress) {
    const char* first = Kyrel_GetVersion();
    EXPECT_STREQ(first, "Kyrel Particles API 3D 3.34");
    EXPECT_EQ(Kyrel_GetVersion(), first);
    Kyrel_DestroyAll();
    EXPECT_EQ(Kyrel_GetVersion(), first);
}

TEST(HostLibrary, AxisConventionIsCheckedAndSurvivesTeardown) {
    EXPECT_EQ(Kyrel_GetAxis(), KYREL_AXIS_pXpYpZ);
    EXPECT_EQ(Kyrel_SetAxis(KYREL_AXIS_nZnYnX), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(Kyrel_GetAxis(), KYREL_AXIS_nZnYnX);
    EXPECT_EQ(Kyrel_SetAxis(KYREL_AXIS_COUNT), KYREL_RESULT_ERROR);
    EXPECT_EQ(Kyrel_SetAxis(-1), KYREL_RESULT_ERROR);
    EXPECT_EQ(Kyrel_GetAxis(), KYREL_AXIS_nZnYnX);
    Kyrel_DestroyAll();
    EXPECT_EQ(Kyrel_GetAxis(), KYREL_AXIS_nZnYnX);
    EXPECT_EQ(Kyrel_SetAxis(KYREL_AXIS_pXpYpZ), KYREL_RESULT_SUCCESS);
}

TEST(HostLibrary, ConvertersShareOneBufferPerWidth) {
    // "€😀" in each form.
    const char* utf8 = "\xE2\x82\xAC\xF0\x9F\x98\x80";
    const uint16_t utf16[] = {0x20AC, 0xD83D, 0xDE00, 0};
    const uint32_t utf32[] = {0x20AC, 0x1F600, 0};

    const uint16_t* to16 = Kyrel_UTF8to16(utf8);
    ASSERT_NE(to16, nullptr);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(to16)),
              std::u16string(reinterpret_cast<const char16_t*>(utf16)));
    const uint32_t* to32 = Kyrel_UTF16to32(const_cast<uint16_t*>(utf16));
    ASSERT_NE(to32, nullptr);
    EXPECT_EQ(to32[0], 0x20ACu);
    EXPECT_EQ(to32[1], 0x1F600u);
    EXPECT_EQ(to32[2], 0u);
    EXPECT_STREQ(Kyrel_UTF32to8(const_cast<uint32_t*>(utf32)), utf8);
    EXPECT_STREQ(Kyrel_UTF16to8(const_cast<uint16_t*>(utf16)), utf8);
    const uint32_t* again32 = Kyrel_UTF8to32(utf8);
    ASSERT_NE(again32, nullptr);
    EXPECT_EQ(again32[1], 0x1F600u);
    const uint16_t* again16 = Kyrel_UTF32to16(const_cast<uint32_t*>(utf32));
    ASSERT_NE(again16, nullptr);
    EXPECT_EQ(again16[1], 0xD83D);
    EXPECT_EQ(again16[3], 0);

    // The empty text gives a lone terminator, and the next conversion of the same width reuses the buffer.
    const uint16_t* empty = Kyrel_UTF8to16("");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty[0], 0);
    EXPECT_EQ(Kyrel_UTF8to16("a"), empty);
    EXPECT_EQ(empty[0], 'a');
}

TEST(HostLibrary, ConvertersAnswerNullForNullOrIllegalText) {
    EXPECT_EQ(Kyrel_UTF8to16(nullptr), nullptr);
    EXPECT_EQ(Kyrel_UTF8to32(nullptr), nullptr);
    EXPECT_EQ(Kyrel_UTF16to8(nullptr), nullptr);
    EXPECT_EQ(Kyrel_UTF16to32(nullptr), nullptr);
    EXPECT_EQ(Kyrel_UTF32to8(nullptr), nullptr);
    EXPECT_EQ(Kyrel_UTF32to16(nullptr), nullptr);
    // An overlong form and an encoded surrogate are illegal UTF-8 in every mode.
    EXPECT_EQ(Kyrel_UTF8to16("\xC0\xAF"), nullptr);
    EXPECT_EQ(Kyrel_UTF8to32("\xED\xA0\x80"), nullptr);
    // A value beyond Unicode is replaced, and reported, on the way to UTF-8.
    uint32_t beyond[] = {0x110000, 0};
    EXPECT_EQ(Kyrel_UTF32to8(beyond), nullptr);
    // Lenient conversion passes an unpaired surrogate on.
    uint16_t lone[] = {0xD83D, 'A', 0};
    const uint32_t* passed = Kyrel_UTF16to32(lone);
    ASSERT_NE(passed, nullptr);
    EXPECT_EQ(passed[0], 0xD83Du);
    EXPECT_EQ(passed[1], uint32_t{'A'});
}

TEST(HostLibrary, TeardownGivesFreshRegistries) {
    EXPECT_EQ(Kyrel_StreamOpenMemory(nullptr, 0, KYREL_STREAM_WRITE), 1);
    EXPECT_EQ(Kyrel_StreamOpenMemory(nullptr, 0, KYREL_STREAM_WRITE), 2);
    Kyrel_DestroyAll();
    EXPECT_EQ(Kyrel_StreamGetMode(2), KYREL_RESULT_ERROR);
    EXPECT_EQ(Kyrel_StreamOpenMemory(nullptr, 0, KYREL_STREAM_WRITE), 1);
    Kyrel_DestroyAll();
    Kyrel_DestroyAll();
}

}  // namespace
