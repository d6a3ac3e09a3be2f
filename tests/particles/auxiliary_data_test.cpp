/*
 * Checks the index pool and the lookup data that an AUXILIARY_DATA object holds once constructed:
 * its buffer, unit vectors, names and face tables. The pool is tested on its own, and the other
 * tests construct a fresh object each. Construction also moves the shared random generator, so the
 * vector test depends on when it reads and resets that index.
 */
#include "particles/auxiliary_data.h"

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/random.h"

namespace Quenvaro {
namespace {

TEST(IndexedPool, HandsOutTheTopOfItsFreeStackAndGrowsByAQuarter) {
    CIndexedRAM pool(16);
    for (unsigned expected = 10; expected-- > 0;) {
        EXPECT_EQ(pool.Add(), expected);
    }
    // The first ten adds used up indices 9 to 0, so this one grows the pool by 10 / 4 = 2, and the
    // higher new index comes out first.
    EXPECT_EQ(pool.Add(), 11u);
    EXPECT_EQ(pool.GetCapacity(), 12u);
    EXPECT_EQ(pool.Add(), 10u);
    pool.Delete(4);
    EXPECT_EQ(pool.Add(), 4u);
    // 12, 15, 18, 22, 27: existing items keep their index and their bytes.
    static_cast<unsigned char*>(pool.Item(3))[5] = 0xAB;
    // Twelve items are in use here, so fifteen more fill the 27 exactly and cause no further
    // growth.
    for (int i = 0; i < 15; ++i) {
        pool.Add();
    }
    EXPECT_EQ(pool.GetCapacity(), 27u);
    EXPECT_EQ(static_cast<unsigned char*>(pool.Item(3))[5], 0xAB);
    pool.DestroyAll();
    // Emptying the pool frees the items but keeps the grown capacity.
    EXPECT_EQ(pool.GetFreeCount(), 27u);
    EXPECT_EQ(pool.Add(), 26u);
}

TEST(AuxiliaryBuffer, GrowsOnlyWhenAskedForMore) {
    AUXILIARY_DATA data;
    EXPECT_EQ(data.GetBuffer(0), nullptr);
    uint8_t* first = data.GetBuffer(100);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(data.GetBuffer(50), first);
    // A smaller or negative request returns the existing buffer unchanged.
    EXPECT_EQ(data.GetBuffer(-3), first);
    EXPECT_NE(data.GetBuffer(200), nullptr);
    data.Clear();
    EXPECT_EQ(data.GetBuffer(0), nullptr);
    EXPECT_EQ(data.trails, nullptr);
}

TEST(AuxiliaryData, UnitVectorsAreTheGeneratorsFirstDrawsNormalised) {
    AUXILIARY_DATA data;
    // Must be read before the reset below, which would lose the index that construction left
    // behind.
    const unsigned after = GetRndIndex();
    SetRndIndex(0);
    const float x = GetRndFloat(-100.0f, 100.0f);
    const float y = GetRndFloat(-100.0f, 100.0f);
    const float z = GetRndFloat(-100.0f, 100.0f);
    const double length =
        std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y + static_cast<double>(z) * z);
    EXPECT_NEAR(data.unit_vectors[0].x, x / length, 1e-6);
    EXPECT_NEAR(data.unit_vectors[0].y, y / length, 1e-6);
    EXPECT_NEAR(data.unit_vectors[0].z, z / length, 1e-6);
    for (const CPointVector3& v : data.unit_vectors) {
        EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 1.0f, 1e-5f);
    }
    // The construction leaves the generator after its 3072 draws.
    SetRndIndex(0);
    for (int i = 0; i < 3 * AUXILIARY_DATA::kUnitVectorCount; ++i) {
        GetRndFloat(-100.0f, 100.0f);
    }
    EXPECT_EQ(GetRndIndex(), after);
    // Exact equality holds because both objects draw their vectors from index 0, whatever ran
    // before.
    EXPECT_EQ(auximilary_data.unit_vectors[0].x, data.unit_vectors[0].x);
}

TEST(AuxiliaryData, NamesTheShaderMergeTakes) {
    AUXILIARY_DATA data;
    EXPECT_STREQ(data.uv_names[0].c_str(), "_sm_uuv0");
    EXPECT_STREQ(data.uv_names[31].c_str(), "_sm_uuv31");
    EXPECT_STREQ(data.constant_names[12].c_str(), "_sm_const12");
    EXPECT_STREQ(data.uv_rect_name.c_str(), "UV_RECT");
    EXPECT_STREQ(data.diagram_constant_name.c_str(), "DIAGRAM_CONST");
}

TEST(AuxiliaryData, FaceTablesListTheFacesBetweenPointAndCell) {
    AUXILIARY_DATA data;
    auto faces = [](const FaceList& entry) {
        return std::vector<int>(entry.faces.begin(), entry.faces.begin() + entry.count);
    };
    EXPECT_EQ(faces(data.faces_2d[0]), (std::vector<int>{0, 2}));
    EXPECT_EQ(faces(data.faces_2d[5]), (std::vector<int>{}));
    EXPECT_EQ(faces(data.faces_2d[10]), (std::vector<int>{1, 3}));
    // The index is a base-4 number: the low digit picks face 2 (0) or 3 (2), the next face 0 or 1,
    // and a third face 4 or 5. Digit 1 adds no face, so 2 + 4 * 1 leaves only face 3.
    EXPECT_EQ(faces(data.faces_2d[2 + 4 * 1]), (std::vector<int>{3}));
    // Digit 3 empties the whole entry, although the second digit 0 would otherwise give face 0.
    EXPECT_EQ(faces(data.faces_2d[3]), (std::vector<int>{}));
    EXPECT_EQ(faces(data.faces_3d[0]), (std::vector<int>{0, 2, 4}));
    EXPECT_EQ(faces(data.faces_3d[42]), (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(faces(data.faces_3d[1 + 4 * 0 + 16 * 2]), (std::vector<int>{0, 5}));
    EXPECT_EQ(faces(data.faces_3d[21]), (std::vector<int>{}));
}

}  // namespace
}  // namespace Quenvaro
