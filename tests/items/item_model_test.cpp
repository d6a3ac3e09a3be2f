/*
 * Checks how a model record is read, written and copied, where a bool before each of the mesh
 * list, colour list and material tells whether that part follows. The material type is defined
 * here, and the model makes and reads one through the table of functions that the fixture installs
 * before each test and puts back afterwards. A count of living materials, checked when each test
 * ends, shows whether the models released theirs.
 */
#include "items/item_model.h"

#include <gtest/gtest.h>

#include "items/item_bytes.h"
#include "items/item_part_makers.h"

namespace Quenvaro {

/// A stand-in for the materials' class: a record of one int, and the item flag.
class CMaterial {
public:
    // Copies have to go through new_material and assign_material: the implicit copy constructor
    // would leave the count alone while the destructor still lowers it.
    CMaterial() { ++alive; }
    ~CMaterial() { --alive; }
    int value = 0;
    bool item_material = false;
    static inline int alive = 0;
};

namespace {

using item_bytes::Bytes;

class ItemModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = GetItemPartMakers();
        // Starts from the installed table, so makers for other parts stay as they were.
        ItemPartMakers makers = saved_;
        makers.new_material = []() { return new CMaterial(); };
        makers.delete_material = [](CMaterial* material) { delete material; };
        makers.serialize_material = [](CMaterial& material, CKyrelStream& stream) { stream.Transfer(material.value); };
        makers.assign_material = [](CMaterial& target, const CMaterial& source) { target = source; };
        makers.set_item_material_flag = [](CMaterial& material, bool on) { material.item_material = on; };
        SetItemPartMakers(makers);
    }
    void TearDown() override {
        // Runs after the test's local models are destroyed, so a material they failed to delete
        // shows as a count above 0.
        EXPECT_EQ(CMaterial::alive, 0);
        SetItemPartMakers(saved_);
    }

private:
    ItemPartMakers saved_;
};

/// An empty mesh list, as its own writer stores it.
Bytes EmptyMeshList() {
    CMeshListLib list;
    Bytes b;
    for (unsigned char byte : item_bytes::Write(list)) {
        b.U8(byte);
    }
    return b;
}

TEST_F(ItemModelTest, AModelWithoutPartsHasNone) {
    CKyrelModel model;
    // Parts made beforehand show that a false flag drops what the model held.
    model.CreateMeshList();
    model.CreateMaterial();
    const Bytes bytes = std::move(Bytes().I32(3).Bool(false).Bool(false).Bool(false));
    const auto end = item_bytes::Read(bytes.bytes(), model);
    EXPECT_EQ(end.position, bytes.size());
    EXPECT_EQ(model.version, 0);
    EXPECT_EQ(model.mesh_list, nullptr);
    EXPECT_EQ(model.colour_formats, nullptr);
    EXPECT_EQ(model.material, nullptr);
}

TEST_F(ItemModelTest, EachPresentPartIsMadeAndRead) {
    MESH_FORMAT_COLOR_LIST colours;
    Bytes colour_bytes;
    for (unsigned char byte : item_bytes::Write(colours)) {
        colour_bytes.U8(byte);
    }
    // The version is 0 because reading leaves 0 in the model; another value would break the byte
    // comparison after writing.
    const Bytes bytes = std::move(
        Bytes().I32(0).Bool(true).Append(EmptyMeshList()).Bool(true).Append(colour_bytes).Bool(true).I32(1234));
    CKyrelModel model;
    const auto end = item_bytes::Read(bytes.bytes(), model);
    EXPECT_EQ(end.position, bytes.size());
    EXPECT_FALSE(end.damaged);
    ASSERT_NE(model.mesh_list, nullptr);
    ASSERT_NE(model.colour_formats, nullptr);
    ASSERT_NE(model.material, nullptr);
    EXPECT_EQ(model.material->value, 1234);
    EXPECT_TRUE(model.material->item_material) << "made as an item's material";

    EXPECT_EQ(item_bytes::Write(model), bytes.bytes());

    CKyrelModel copy = model;
    ASSERT_NE(copy.material, nullptr);
    EXPECT_NE(copy.material.get(), model.material.get());
    EXPECT_EQ(copy.material->value, 1234);
    EXPECT_NE(copy.mesh_list.get(), model.mesh_list.get());
    EXPECT_NE(copy.colour_formats, nullptr);
}

TEST_F(ItemModelTest, WithoutMaterialMakersAStoredMaterialCannotBeRead) {
    SetItemPartMakers(ItemPartMakers{});
    CKyrelModel model;
    EXPECT_EQ(model.CreateMaterial(), nullptr);
    const Bytes bytes = std::move(Bytes().I32(0).Bool(false).Bool(false).Bool(true).I32(1));
    EXPECT_TRUE(item_bytes::Read(bytes.bytes(), model).damaged);
    EXPECT_EQ(model.material, nullptr);
}

}  // namespace
}  // namespace Quenvaro
