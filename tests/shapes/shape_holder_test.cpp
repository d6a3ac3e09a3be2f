/*
 * Drives the holder that owns one slot per shape kind, through filling, switching, reading,
 * copying and writing. InitEmiter fills the slots, while choosing another index or reading a
 * record leaves just the current shape behind. Records are packed by hand, or written by the
 * holder itself, and read back through a memory stream. Input that cannot be read must damage the
 * stream and still leave a current shape. Draws from copied data are compared after resetting the
 * shared random index, so equal results mean equal data.
 */
#include "shapes/shape_holder.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/random.h"
#include "shapes/circle_shapes.h"
#include "shapes/image_shape.h"
#include "shapes/line_shape.h"
#include "shapes/model_shape.h"
#include "shapes/shape_bytes.h"

namespace Quenvaro {
namespace {

using testing::Reader;
using testing::ShapeBytes;

// What one slot should report straight after InitEmiter. The rows below fill it by position, so
// the field order must match theirs.
struct FreshShape {
    const char* name;
    bool outside;
    bool direction;
    bool discretization;
    bool change_3d;
    bool is_3d;
    uint32_t version;
};

TEST(ShapeHolder, InitEmiterFillsTheNineSlotsInIdOrder) {
    CEmiterLib holder;
    EXPECT_EQ(holder.GetCurrentIndex(), -1);
    EXPECT_EQ(holder.GetCount(), 0);
    EXPECT_EQ(holder.GetCurrent(), nullptr);

    holder.InitEmiter();
    // A row's place in this table is both its slot number and its shape id, so the rows cannot be
    // reordered.
    const FreshShape expected[kShapeKindCount] = {
        {"Point", true, false, true, true, false, 1},   {"Line", true, false, true, true, false, 1},
        {"Circle", false, true, true, true, false, 0},  {"Elipse", false, true, true, true, false, 0},
        {"Square", false, true, true, true, false, 0},  {"Rectangle", false, true, true, true, false, 1},
        {"Image", false, false, false, true, false, 3}, {"Text", false, false, false, true, false, 2},
        {"Model", false, false, false, false, true, 1},
    };
    ASSERT_EQ(holder.GetCount(), kShapeKindCount);
    EXPECT_EQ(holder.GetCurrentIndex(), 0);
    for (int slot = 0; slot < kShapeKindCount; ++slot) {
        SCOPED_TRACE(expected[slot].name);
        const CEmiterTypeLib* shape = holder.GetShape(slot);
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(shape->GetID(), static_cast<unsigned>(slot));
        EXPECT_EQ(std::string(shape->GetName().c_str()), expected[slot].name);
        EXPECT_EQ(shape->GetOwner(), &holder);
        EXPECT_FALSE(shape->IsInside());
        EXPECT_EQ(shape->IsOutside(), expected[slot].outside);
        EXPECT_EQ(shape->IsDirection(), expected[slot].direction);
        EXPECT_EQ(shape->IsUseDiscretization(), expected[slot].discretization);
        EXPECT_EQ(shape->IsChange3d(), expected[slot].change_3d);
        EXPECT_EQ(shape->Is3d(), expected[slot].is_3d);
        EXPECT_EQ(shape->GetVersion(), expected[slot].version);
        EXPECT_EQ(shape->GetDepth(), 100.0f);
        EXPECT_EQ(holder.GetIndexOnID(static_cast<unsigned>(slot)), slot);
    }
    // The ids run from 0 to 8, so 9 is the first one with no slot.
    EXPECT_EQ(holder.GetIndexOnID(9), -1);

    // The height follows the 3-D flag only for the line (the base rule) and the rectangle.
    for (int slot = 0; slot < kShapeKindCount; ++slot) {
        // The flag is set on each slot, even the model that already has it, so the height answer
        // depends on the kind of shape alone.
        holder.GetShape(slot)->Set3d(true);
        const bool follows = slot == kLineShape || slot == kRectangleShape;
        EXPECT_EQ(holder.GetShape(slot)->IsChangeHeightZ(), follows) << slot;
    }
}

TEST(ShapeHolder, SwitchingShapeKeepsOnlyAFreshChosenShape) {
    CEmiterLib holder;
    holder.InitEmiter();
    // InitEmiter left slot 0 current, so this is a real change of index: the holder keeps a circle
    // and empties the other slots.
    holder.SetEmiterTypeIndex(kCircleShape);
    auto* circle = static_cast<CEmiterTypeCircleLib*>(holder.GetCurrent());
    ASSERT_NE(circle, nullptr);
    circle->SetInside(true);

    // The current index again keeps the shape and its settings.
    holder.SetEmiterTypeIndex(kCircleShape);
    EXPECT_EQ(holder.GetCurrent(), circle);
    EXPECT_TRUE(holder.GetCurrent()->IsInside());

    // Leaving the circle and coming back makes a new one, so the inside flag set earlier is gone.
    // The old circle pointer is not used past this point.
    holder.SetEmiterTypeIndex(kLineShape);
    holder.SetEmiterTypeIndex(kCircleShape);
    EXPECT_EQ(holder.GetCurrentIndex(), kCircleShape);
    EXPECT_FALSE(holder.GetCurrent()->IsInside());
    for (int slot = 0; slot < kShapeKindCount; ++slot) {
        EXPECT_EQ(holder.GetShape(slot) != nullptr, slot == kCircleShape) << slot;
    }

    // Indices of no shape change nothing.
    const CEmiterTypeLib* current = holder.GetCurrent();
    // One value lies just past the last slot and one just below the first; neither may empty or
    // replace the current slot.
    holder.SetEmiterTypeIndex(9);
    holder.SetEmiterTypeIndex(-1);
    EXPECT_EQ(holder.GetCurrent(), current);
}

/// A holder record of a point (oldest layout), a line and a circle, the circle current.
ShapeBytes ThreeShapeHolder() {
    ShapeBytes bytes;
    // The holder's header is a leading word, the id of the current shape and the number of shape
    // records. Each record then starts with its own shape id.
    bytes.U32(0).U32(kCircleShape).I32(3);
    // The 0 after the id is the point's version, as no marker precedes it.
    bytes.U32(kPointShape).U32(0).OldCurve({250.0f}, {250.0f});
    // The marker layout of the base goes with the present curve layout here, and the last word is
    // the line's centre percent.
    bytes.U32(kLineShape).Base(1).CurrentCurve(200.0f, 0.0f).I32(0);
    bytes.U32(kCircleShape).Base(4, true, 30.0f).OldCurve({10.0f}, {20.0f}).U8(1).U8(0);
    return bytes;
}

TEST(ShapeHolder, ReadingKeepsOnlyTheCurrentShape) {
    CEmiterLib holder;
    Reader reader(ThreeShapeHolder());
    holder.Serialize(*reader, false);
    // The circle comes last, so the point and the line before it must be read to their exact ends
    // for the reader to finish at the end.
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(holder.GetCurrentIndex(), kCircleShape);
    for (int slot = 0; slot < kShapeKindCount; ++slot) {
        EXPECT_EQ(holder.GetShape(slot) != nullptr, slot == kCircleShape) << slot;
    }
    const CEmiterTypeLib* circle = holder.GetCurrent();
    EXPECT_EQ(circle->GetVersion(), 4u);
    EXPECT_TRUE(circle->Is3d());
    EXPECT_EQ(circle->GetDepth(), 30.0f);
    EXPECT_TRUE(circle->IsInside());
    EXPECT_FALSE(circle->IsOutside());
    EXPECT_EQ(circle->GetSizeCurve().GetY(0.0f), 10.0f);
    EXPECT_EQ(circle->GetSizeCurve().GetIntervalY(0.0f), 20.0f);
}

TEST(ShapeHolder, ReadingWithTheItemFlagUsesTheSlotsPresent) {
    CEmiterLib holder;
    holder.InitEmiter();
    // Switching to the line empties the point's slot, which the second record below relies on.
    holder.SetEmiterTypeIndex(kLineShape);
    auto* line = static_cast<CEmiterTypeLineLib*>(holder.GetCurrent());

    ShapeBytes bytes;
    // Both curve lines have a count of 0, so the curve is just two zero counts and the activity
    // word. The final 80 is the centre percent.
    bytes.U32(0).U32(kLineShape).I32(1).U32(kLineShape).Base(1).OldCurve({}, {}).I32(80);
    Reader reader(bytes);
    // With the flag set, the record is read into the shape already in the slot. The unchanged
    // pointer below shows that no new line was made.
    holder.Serialize(*reader, true);
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(holder.GetCurrent(), line);
    EXPECT_EQ(line->GetCentrePercent(), 80);

    // A record for a slot the holder no longer has cannot be read.
    ShapeBytes other;
    other.U32(0).U32(kLineShape).I32(1).U32(kPointShape).Base(1).OldCurve({}, {});
    Reader second(other);
    holder.Serialize(*second, true);
    EXPECT_TRUE(second->IsDamaged());
    ASSERT_NE(holder.GetCurrent(), nullptr);
    // After the failed read the current shape is a point, although the header named the line and a
    // line was there before.
    EXPECT_EQ(holder.GetCurrent()->GetID(), static_cast<unsigned>(kPointShape));
}

TEST(ShapeHolder, RecordsThatMakeNoSenseDamageTheStreamAndLeaveAPointShape) {
    struct Case {
        const char* what;
        ShapeBytes bytes;
    };
    // Each case breaks one thing. The first has a well-formed body behind an id that no shape has;
    // in the last, 1000 shape ids alone would need 4000 bytes and just 64 follow.
    Case cases[] = {
        {"unknown shape id", ShapeBytes().U32(0).U32(kPointShape).I32(1).U32(9).Base(1).OldCurve({}, {})},
        {"unknown current id", ShapeBytes().U32(0).U32(12).I32(0)},
        {"negative count", ShapeBytes().U32(0).U32(kCircleShape).I32(-1)},
        {"count beyond the stream", ShapeBytes().U32(0).U32(kCircleShape).I32(1000).Zeros(64)},
    };
    for (Case& test : cases) {
        SCOPED_TRACE(test.what);
        // This holder never had InitEmiter called, so the point found afterwards was made by the
        // failed read itself.
        CEmiterLib holder;
        Reader reader(test.bytes);
        holder.Serialize(*reader, false);
        EXPECT_TRUE(reader->IsDamaged());
        ASSERT_NE(holder.GetCurrent(), nullptr);
        EXPECT_EQ(holder.GetCurrent()->GetID(), static_cast<unsigned>(kPointShape));
        EXPECT_EQ(holder.GetCurrentIndex(), 0);
    }
}

/// A holder with a sorted image map and a model tree as its current shapes' data.
ShapeBytes RichHolder(ShapeId current) {
    ShapeBytes bytes;
    // Both records are packed whichever shape is current, so the one that will be dropped is
    // parsed as well.
    bytes.U32(0).U32(current).I32(2);
    // Six cells, one byte each, to match the 3 and 2 packed after the file record. The colours
    // come to 18 bytes, three for each cell.
    const std::vector<unsigned char> cells{0, 10, 255, 254, 3, 3};
    bytes.U32(kImageShape).Base(3).CurrentCurve(100.0f, 0.0f).U8(0).U8(1).I32(0).I32(0).I32(0).I32(0);
    bytes.FileRecord("picture").U8(1).I32(-2).I32(0).I32(3).I32(2);
    const auto packed = testing::Deflate(cells);
    // The word before each packed block is its compressed length, which is not known until Deflate
    // has run.
    bytes.U32(static_cast<uint32_t>(packed.size())).Bytes(packed);
    const auto colours = testing::Deflate(std::vector<unsigned char>(18, 0x40));
    bytes.U32(static_cast<uint32_t>(colours.size())).Bytes(colours);
    bytes.U32(kModelShape).Base(1, true).OldCurve({100.0f}, {0.0f}).U8(0).U8(1);
    // Four lists, each a count of 1 followed by a single double of 0.5.
    bytes.I32(1).F64(0.5).I32(1).F64(0.5).I32(1).F64(0.5).I32(1).F64(0.5);
    // The triangle (0, 0, 0), (1, 0, 0), (0.5, 1, 0), laid flat along its base.
    bytes.F32(1.0f).F32(1.0f).F32(0.5f).F32(0.0f).I32(0);
    // The three corners in order, three floats each.
    bytes.F32(0.0f).F32(0.0f).F32(0.0f).F32(1.0f).F32(0.0f).F32(0.0f).F32(0.5f).F32(1.0f).F32(0.0f);
    return bytes;
}

TEST(ShapeHolder, EveryTruncationAndMutationEndsCleanlyWithACurrentShape) {
    for (ShapeId current : {kImageShape, kModelShape}) {
        const ShapeBytes whole = RichHolder(current);
        {
            // The untouched record must read to its end first; otherwise the damaged ones below
            // could fail early for an unrelated reason and prove little.
            CEmiterLib holder;
            Reader reader(whole);
            holder.Serialize(*reader, false);
            ASSERT_TRUE(reader.AtEnd());
            ASSERT_EQ(holder.GetCurrentIndex(), current);
        }
        // The lengths run from an empty record to one byte short of the whole. Whether the stream
        // is damaged is not asserted, just that a current shape remains.
        for (uint32_t length = 0; length < whole.size(); ++length) {
            ShapeBytes cut;
            cut.Bytes({whole.bytes().begin(), whole.bytes().begin() + length});
            CEmiterLib holder;
            Reader reader(cut);
            holder.Serialize(*reader, false);
            ASSERT_NE(holder.GetCurrent(), nullptr) << length;
        }
        // Every byte in turn made large, negative or zero; the shapes then draw from what they read.
        for (uint32_t at = 0; at < whole.size(); ++at) {
            for (unsigned char value : {0x00, 0x7F, 0x80, 0xFF}) {
                std::vector<unsigned char> mutated = whole.bytes();
                mutated[at] = value;
                CEmiterLib holder;
                Reader reader(ShapeBytes().Bytes(mutated));
                holder.Serialize(*reader, false);
                ASSERT_NE(holder.GetCurrent(), nullptr) << at;
                // The random index follows the byte position, so a failure at one position can be
                // repeated with the same draws.
                SetRndIndex(at);
                // A changed byte can alter which shape is current or leave the image without a
                // map, so both the type and the map are tested before drawing.
                if (auto* image = dynamic_cast<CEmiterTypeImageLib*>(holder.GetCurrent()); image && image->GetMap()) {
                    image->GetMap()->SelectPosition();
                }
                if (auto* model = dynamic_cast<CEmiterTypeModelLib*>(holder.GetCurrent());
                    model && model->GetSampler()) {
                    model->GetSampler()->SelectPosition();
                }
            }
        }
    }
}

TEST(ShapeHolder, CopiesAreDeepAndDrawAlike) {
    CEmiterLib holder;
    Reader reader(RichHolder(kImageShape));
    holder.Serialize(*reader, false);
    // The copy constructor is tested here and assignment further down, as each must duplicate the
    // shapes and their data.
    CEmiterLib copy(holder);
    auto* image = static_cast<CEmiterTypeImageLib*>(holder.GetCurrent());
    auto* copied = static_cast<CEmiterTypeImageLib*>(copy.GetCurrent());
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, image);
    // A copied shape must point at the holder it now lives in, not at the one it came from.
    EXPECT_EQ(copied->GetOwner(), &copy);
    ASSERT_NE(copied->GetMap(), nullptr);
    EXPECT_NE(copied->GetMap(), image->GetMap());
    EXPECT_EQ(copied->GetMap()->GetTotal(), image->GetMap()->GetTotal());
    EXPECT_EQ(copied->GetColours().size(), image->GetColours().size());
    EXPECT_EQ(copied->picture.name, image->picture.name);
    SetRndIndex(77);
    const uint64_t first = image->GetMap()->SelectPosition();
    // The first draw moves the random index on, so it is set back before the copy draws. The same
    // random numbers then give the same position if the maps agree.
    SetRndIndex(77);
    EXPECT_EQ(copied->GetMap()->SelectPosition(), first);

    // Clearing the original's arrays would also empty the copy if the two shared a map.
    image->ClearArrays();
    EXPECT_NE(copied->GetMap(), nullptr);

    CEmiterLib model_holder;
    Reader model_reader(RichHolder(kModelShape));
    model_holder.Serialize(*model_reader, false);
    CEmiterLib model_copy;
    // The target is an empty holder, so assignment has to create the shape as well as fill it.
    model_copy = model_holder;
    auto* model = static_cast<CEmiterTypeModelLib*>(model_holder.GetCurrent());
    auto* model_copied = static_cast<CEmiterTypeModelLib*>(model_copy.GetCurrent());
    ASSERT_NE(model_copied->GetSampler(), model->GetSampler());
    SetRndIndex(5);
    const CPointVector3 point = model->GetSampler()->SelectPosition();
    SetRndIndex(5);
    EXPECT_EQ(model_copied->GetSampler()->SelectPosition(), point);
}

TEST(ShapeHolder, AWrittenHolderReadsBack) {
    CEmiterLib holder;
    holder.InitEmiter();
    holder.SetEmiterTypeIndex(kRectangleShape);
    auto* rectangle = static_cast<CEmiterTypeRectangleLib*>(holder.GetCurrent());
    // The two counts differ so that swapping them between writing and reading would show.
    rectangle->columns = 3;
    rectangle->layers = 2;
    rectangle->SetPerimeter(true);
    rectangle->SetOutside(true);

    CKyrelStreamMemory stream;
    stream.Open(nullptr, 0, kStreamWrite);
    holder.Serialize(stream, false);
    // The same stream is turned over to reading, so the second holder parses exactly the bytes the
    // first one wrote.
    stream.ChangeMode(kStreamRead);
    CEmiterLib read;
    read.Serialize(stream, false);
    EXPECT_FALSE(stream.IsDamaged());
    // Ending exactly at the length shows that the reader takes as many bytes as the writer put
    // out.
    EXPECT_EQ(stream.GetPosition(), stream.GetLength());
    ASSERT_EQ(read.GetCurrentIndex(), kRectangleShape);
    auto* back = static_cast<CEmiterTypeRectangleLib*>(read.GetCurrent());
    EXPECT_EQ(back->columns, 3);
    EXPECT_EQ(back->layers, 2);
    EXPECT_TRUE(back->IsPerimeter());
    EXPECT_TRUE(back->IsOutside());
}

}  // namespace
}  // namespace Quenvaro
