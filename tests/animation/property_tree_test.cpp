/*
 * Checks the tree of groups, properties and key arrays that a track's animation is shown and
 * stored through. Parents own their children through unique pointers, siblings are linked by next,
 * and a walk hands out the key arrays below any node in tree order. The record tests build bytes
 * by hand, read them into a CPossibilityList and write the tree out again, so reader and writer
 * must agree byte for byte. Groups that merely display something owned elsewhere are written as
 * plain groups or left out.
 */
#include "animation/property_tree.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "animation/track_bytes.h"

namespace Quenvaro {
namespace {

using track_bytes::Bytes;

// FindNextKey takes no position, so the walk's state is kept between calls, and FindFirstKey has
// to come first to start it afresh.
std::vector<int> EnumeratedTypes(CPossibility& root) {
    std::vector<int> types;
    for (KEY_ARRAY* array = root.FindFirstKey(); array != nullptr; array = root.FindNextKey()) {
        types.push_back(array->GetKeyType());
    }
    return types;
}

// An empty key array record of the current form.
Bytes& EmptyArray(Bytes& b, int type, const std::string& name) {
    b.U32(1).F64(0).F64(0).F64(0).Bool(false).I32(0).I32(type).F64(0).I32(0).Bool(false).Text(name);
    // Some types add fields after the common part: feather and scale share one tail, rotation adds
    // two quaternions and position a flag. For the other types the record ends with the name.
    if (type == kKeyMaskFeather || type == kKeyScale) {
        b.F64(CKeyArrayMaskFeather::kFeatherMarker).I32(0).F64(0).F64(1).Bool(true).Bool(true);
    } else if (type == kKeyRotation) {
        b.Quaternion(0, 0, 0, 1).Quaternion(0, 0, 0, 1);
    } else if (type == kKeyPosition) {
        b.Bool(true);
    }
    return b;
}

Bytes& MaskProperty(Bytes& b, const std::string& name) {
    // A mask property stores its own header, then the count of 4 and its arrays in the fixed order
    // shape, feather, opacity, expansion.
    b.I32(-1).Text(name).Bool(true).I32(4);
    EmptyArray(b, kKeyMaskShape, "KMaskShape");
    EmptyArray(b, kKeyMaskFeather, "KMaskFeather");
    EmptyArray(b, kKeyMaskOpacity, "KMaskOpacity");
    return EmptyArray(b, kKeyMaskExpansion, "KMaskExpansion");
}

TEST(PropertyTree, KeyArraysAreEnumeratedInTreeOrder) {
    CPossibilityList root;
    root.AddNode(std::make_unique<CPossibilityTransform>(&root), -1);
    EXPECT_EQ(EnumeratedTypes(root), (std::vector<int>{0, 1, 2, 3, 4}));

    // A group whose only property has no key arrays is passed over, and a second transform group follows.
    auto empty = std::make_unique<CPossibility>(&root, "");
    // A path property made without a path has no key arrays. The walk must step over its group and
    // go on, not stop there.
    empty->AddNode(std::make_unique<CPropertyPath>(empty.get(), nullptr), -1);
    root.AddNode(std::move(empty), -1);
    root.AddNode(std::make_unique<CPossibilityTransform>(&root), -1);
    auto wind = std::make_unique<CPossibilityWind>(&root);
    // The raw pointer is taken before the tree takes ownership, since the unique pointer is empty
    // after the move. It stays valid for as long as the tree keeps the node.
    CPossibilityWind* wind_group = wind.get();
    root.AddNode(std::move(wind), -1);
    EXPECT_EQ(EnumeratedTypes(root), (std::vector<int>{0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 6, 7}));
    // A walk started at a group stays inside it.
    EXPECT_EQ(EnumeratedTypes(*wind_group), (std::vector<int>{6, 7}));
}

TEST(PropertyTree, DeleteNodeRelinksSiblings) {
    CPossibilityList root;
    root.AddNode(std::make_unique<CPossibilityTransform>(&root), -1);
    root.AddNode(std::make_unique<CPossibilityMask>(&root), -1);
    // Inserting at index 1 puts the wind group between the other two, so both next links around it
    // must be mended.
    root.AddNode(std::make_unique<CPossibilityWind>(&root), 1);
    EXPECT_EQ(root.GetChild(0)->next, root.GetChild(1));
    EXPECT_EQ(root.GetChild(1)->next, root.GetChild(2));
    EXPECT_EQ(static_cast<CPossibility*>(root.GetChild(1))->GetSubType(), kGroupWind);

    // Deleting the middle node and then the first leaves the mask group as head and tail at once,
    // so its next link must be null.
    root.DeleteNode(1);
    root.DeleteNode(0);
    ASSERT_EQ(root.GetChildCount(), 1);
    EXPECT_EQ(static_cast<CPossibility*>(root.GetChild(0))->GetSubType(), kGroupMask);
    EXPECT_EQ(root.GetChild(0)->next, nullptr);
    // An index past the end is ignored.
    root.DeleteNode(3);
    EXPECT_EQ(root.GetChildCount(), 1);
}

TEST(PropertyTree, PositionCountsVisibleGroups) {
    CPossibilityList root;
    auto plain = std::make_unique<CPossibility>(&root, "");
    auto mask = std::make_unique<CPossibilityMask>(plain.get());
    CPossibilityMask* nested = mask.get();
    plain->AddNode(std::move(mask), -1);
    CPossibility* outer = plain.get();
    root.AddNode(std::move(plain), -1);
    auto transform = std::make_unique<CPossibilityTransform>(&root);
    CPossibilityTransform* hidden = transform.get();
    root.AddNode(std::move(transform), -1);
    // Positions run in tree order: the outer group is 0 and the mask inside it 1. The transform
    // group has no place in this count and gives -1.
    EXPECT_EQ(nested->GetPosition(), 1);
    EXPECT_EQ(outer->GetPosition(), 0);
    EXPECT_EQ(hidden->GetPosition(), -1);
}

TEST(PropertyTree, DiagramsFollowTheParticleTypesOfATemplate) {
    // Types 0 and 2 are born by the emitter, type 1 on type 0; type 3 names itself as its parent.
    const std::vector<DiagramParticleType> types = {
        {nullptr, "sparks", -1}, {nullptr, "embers", 0}, {nullptr, "smoke", -1}, {nullptr, "loop", 3}};
    CPossibilityList root;
    // The tree of diagrams is built in the constructor from the parent index in each particle
    // type, where -1 stands for the emitter itself.
    auto diagram = std::make_unique<CPossibilityEmitter>(&root, nullptr, "fire", types);
    const CPossibilityEmitter& emitter = *diagram;
    root.AddNode(std::move(diagram), -1);
    EXPECT_EQ(emitter.name, "fire");
    EXPECT_EQ(emitter.GetDiagramInfoCount(), 14);
    // Sparks and smoke hang directly on the emitter and embers on sparks. The type that names
    // itself is reached from neither, so it appears nowhere and cannot cause endless nesting.
    ASSERT_EQ(emitter.GetChildCount(), 2);
    const auto* sparks = static_cast<const CPossibilityParticles*>(emitter.GetChild(0));
    const auto* smoke = static_cast<const CPossibilityParticles*>(emitter.GetChild(1));
    EXPECT_EQ(sparks->name, "sparks");
    EXPECT_EQ(sparks->GetDiagramInfoCount(), 19);
    EXPECT_EQ(smoke->GetDiagramInfoCount(), 16);
    ASSERT_EQ(sparks->GetChildCount(), 1);
    EXPECT_EQ(static_cast<const CNode*>(sparks->GetChild(0))->name, "embers");

    CKyrelString name = "kept";
    int value = 7;
    // The diagram was made with a null pointer in place of its source. The call then returns 0 and
    // leaves both outputs as they were.
    EXPECT_EQ(emitter.GetDiagramInfo(0, name, value), 0u);
    EXPECT_EQ(name, "kept");
    EXPECT_EQ(value, 7);
    // Diagram groups store as plain groups, with no record of their own.
    EXPECT_EQ(track_bytes::Write(root), Bytes().I32(1).I32(kNodeGroup).I32(kGroupPlain).bytes());
}

TEST(PropertyTree, MaskModes) {
    const char* names[] = {"MaskTypeNone",    "MaskTypeAdd",    "MaskTypeSubtract",  "MaskTypeIntersect",
                           "MaskTypeLighten", "MaskTypeDarken", "MaskTypeDifference"};
    // The types run from 0 to 6 and index the table of names. The values on either side, 7 and -1,
    // create nothing.
    for (int type = 0; type < 7; ++type) {
        auto mode = CMaskType::CreateMask(type);
        ASSERT_NE(mode, nullptr);
        EXPECT_EQ(mode->GetType(), type);
        EXPECT_EQ(mode->name, names[type]);
    }
    EXPECT_EQ(CMaskType::CreateMask(7), nullptr);
    EXPECT_EQ(CMaskType::CreateMask(-1), nullptr);

    CPropertyMask mask(nullptr);
    EXPECT_EQ(mask.GetMaskType()->GetType(), kMaskAdd);
    // An unknown type replaces the default of adding with no mode at all, so code that uses
    // GetMaskType must expect null.
    mask.SetMaskType(7);
    EXPECT_EQ(mask.GetMaskType(), nullptr);
    EXPECT_EQ(mask.name, "Property");
    EXPECT_TRUE(mask.IsDrawSelect());
}

TEST(PropertyTree, MaskGroupRecordIsReadAndWrittenAgainByteForByte) {
    Bytes b;
    b.I32(1).I32(kNodeGroup).I32(kGroupMask).I32(2);
    MaskProperty(b, "Mask 1");
    MaskProperty(b, "Mask 2");

    CPossibilityList root;
    const auto end = track_bytes::Read(b.bytes(), root);
    // Ending exactly at the size shows that the reader neither left bytes over nor ran into what
    // might follow.
    EXPECT_EQ(end.position, b.size());
    EXPECT_FALSE(end.damaged);
    ASSERT_EQ(root.GetChildCount(), 1);
    const auto* group = static_cast<CPossibility*>(root.GetChild(0));
    ASSERT_EQ(group->GetSubType(), kGroupMask);
    ASSERT_EQ(group->GetChildCount(), 2);
    for (int i = 0; i < 2; ++i) {
        // The cast checks the class that the reader created, not just the kind it reports.
        const auto* mask = dynamic_cast<const CPropertyMask*>(group->GetChild(i));
        ASSERT_NE(mask, nullptr);
        EXPECT_EQ(mask->GetKeyArrayCount(), 4);
        EXPECT_TRUE(mask->flag);
    }
    EXPECT_EQ(static_cast<CNode*>(group->GetChild(1))->name, "Mask 2");
    EXPECT_EQ(track_bytes::Write(root), b.bytes());
}

TEST(PropertyTree, PathGroupsAreNotStored) {
    // The array is declared before the tree and belongs to the test. The path group merely refers
    // to it, and its property becomes the array's owner while the group exists.
    CKeyArrayPosition path;
    CPossibilityList root;
    root.AddNode(std::make_unique<CPossibilityPath>(&root, &path), -1);
    auto* group = static_cast<CPossibility*>(root.GetChild(0));
    EXPECT_EQ(path.owner, group->FindFirstProperty());
    EXPECT_EQ(EnumeratedTypes(root), (std::vector<int>{kKeyPosition}));
    // A group that shows a path is left out of the count as well as the contents, so the list is
    // written as empty.
    EXPECT_EQ(track_bytes::Write(root), Bytes().I32(0).bytes());
    // The path outlives the tree that showed it.
    root.Clear();
    // Removing the group must also clear the array's link back, or it would point at a deleted
    // property.
    EXPECT_EQ(path.owner, nullptr);
}

TEST(PropertyTree, PropertiesDirectlyUnderTheRootAreReadBack) {
    Bytes b;
    // The node has no group around it: the list holds one property, with its kind, header and two
    // wind arrays.
    b.I32(1).I32(kNodeProperty).I32(kPropertyWind).I32(-1).Text("").Bool(false).I32(2);
    EmptyArray(b, kKeyWindStrength, "KWindStrength");
    EmptyArray(b, kKeyWindDirection, "KWindDirection");
    CPossibilityList root;
    EXPECT_EQ(track_bytes::Read(b.bytes(), root).position, b.size());
    EXPECT_EQ(EnumeratedTypes(root), (std::vector<int>{6, 7}));
    EXPECT_EQ(track_bytes::Write(root), b.bytes());
}

TEST(PropertyTree, MalformedListsDamageTheStream) {
    struct Case {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> cases;
    // The chained calls return a reference to the temporary, so std::move is needed to hand its
    // bytes over without a copy.
    cases.push_back({"group kind 4", std::move(Bytes().I32(1).I32(kNodeGroup).I32(4).I32(0))});
    // Path groups and path properties are never stored, so meeting their kinds in a record counts
    // as damage.
    cases.push_back({"path group", std::move(Bytes().I32(1).I32(kNodeGroup).I32(kGroupPath))});
    cases.push_back({"property kind 0", std::move(Bytes().I32(1).I32(kNodeProperty).I32(0))});
    cases.push_back({"path property", std::move(Bytes().I32(1).I32(kNodeProperty).I32(kPropertyPath))});
    cases.push_back({"negative count", std::move(Bytes().I32(-1))});
    // The count of 1000 is followed by the start of a single node, so it cannot be true.
    cases.push_back({"count past the end", std::move(Bytes().I32(1000).I32(kNodeGroup).I32(kGroupPlain))});
    cases.push_back(
        {"negative property count", std::move(Bytes().I32(1).I32(kNodeGroup).I32(kGroupTransform).I32(-5))});
    // A transform property has five key arrays and a wind property two. One more than that is
    // refused, since there is no array to read it into.
    cases.push_back(
        {"six transform arrays",
         std::move(Bytes().I32(1).I32(kNodeGroup).I32(kGroupTransform).I32(1).I32(-1).Text("").Bool(false).I32(6))});
    cases.push_back(
        {"three wind arrays",
         std::move(Bytes().I32(1).I32(kNodeProperty).I32(kPropertyWind).I32(-1).Text("").Bool(false).I32(3))});
    for (const Case& c : cases) {
        CPossibilityList root;
        EXPECT_TRUE(track_bytes::Read(c.bytes.bytes(), root).damaged) << c.what;
    }
}

TEST(PropertyTree, TruncatedListsEndCleanly) {
    Bytes b;
    b.I32(2).I32(kNodeGroup).I32(kGroupMask).I32(1);
    MaskProperty(b, "Mask");
    b.I32(kNodeGroup).I32(kGroupWind).I32(1).I32(-1).Text("").Bool(false).I32(2);
    EmptyArray(b, kKeyWindStrength, "KWindStrength");
    EmptyArray(b, kKeyWindDirection, "KWindDirection");
    CPossibilityList full;
    // The whole record must read correctly first, otherwise the shortened reads below would prove
    // nothing.
    ASSERT_EQ(track_bytes::Read(b.bytes(), full).position, b.size());
    // Every shorter length is tried, so the cut falls inside each field once. The reader may stop
    // early but must not move past the given length.
    for (size_t length = 0; length < b.size(); ++length) {
        CPossibilityList root;
        EXPECT_LE(track_bytes::Read(b.bytes(), root, length).position, length);
    }
}

}  // namespace
}  // namespace Quenvaro
