// Atlas builds and removals over emitters loaded from effect files.

#include <gtest/gtest.h>
#include <kyrel/kyrel.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "atlas/texture_list.h"
#include "bridge/api_data.h"
#include "effect/emitter_template.h"
#include "effect/particle_type.h"
#include "emitter/kyrel_emitter.h"
#include "materials/texture_record.h"
#include "render/render_program.h"
#include "render/render_state.h"
#include "support/effect_builder.h"

namespace Quenvaro {
namespace {

using testing::EffectBuilder;
using testing::TemplateRecord;

/// A fresh library with the atlas builder reading its emitter registry, and a file of two templates,
/// "fountain" and "plain", drawing the same picture.
class AtlasBuild : public ::testing::Test {
protected:
    void SetUp() override {
        Kyrel_DestroyAll();
        builder.FileId(41);
        builder.AddTemplate("plain") = TemplateRecord::Fountain(builder.NextId(), "plain");
        bytes = builder.Build();
        file = Kyrel_OpenFileInMemory(bytes.data());
        ASSERT_GE(file, 1);
    }
    void TearDown() override { Kyrel_DestroyAll(); }

    static CTextureList& List() { return GetTextureList(); }
    static KYREL_TEXTURE& Frame(int handle) {
        CKyrelEmitter* emitter = GetApiData().GetBridgeEmitter()->GetEmitter(handle);
        return *emitter->GetParticleSystem()->GetParticles(0)->material.GetTexturePtr(0);
    }
    static float Build(std::vector<int> handles) {
        return List().CreateForEmitters(256, 256, static_cast<int>(handles.size()), handles.data(), 1, 0.1f, false);
    }
    /// A change as the host keeps it: its names and bytes live only until the host reads past the end.
    struct Read {
        KYREL_CHANGE_ATLAS change;
        std::string file_name;
        std::vector<unsigned char> data;
    };
    static std::vector<Read> Drain() {
        std::vector<Read> out;
        KYREL_CHANGE_ATLAS change{};
        while (List().GetNextAtlasChange(&change) == -1) {
            Read& read = out.emplace_back(Read{change, change.file_name != nullptr ? change.file_name : "", {}});
            if (change.data != nullptr) {
                read.data.assign(change.data, change.data + change.data_length);
            }
            read.change.file_name = nullptr;
            read.change.data = nullptr;
        }
        return out;
    }
    /// The unread changes as (kind, page, emitter).
    static std::vector<std::tuple<int, int, int>> Unread() {
        std::vector<std::tuple<int, int, int>> out;
        for (int i = List().GetChangeReadPosition(); i < List().GetChangeCount(); ++i) {
            const KYREL_CHANGE_ATLAS& c = *List().GetChange(i);
            out.emplace_back(c.type, c.index, c.emitter);
        }
        return out;
    }
    /// Unloads an emitter through the interface, which lets the atlas give back its frames first.
    static void Unload(int handle) { ASSERT_EQ(Kyrel_UnloadEmitter(handle), KYREL_RESULT_SUCCESS); }

    EffectBuilder builder;
    std::vector<uint8_t> bytes;
    int file = 0;
};

TEST_F(AtlasBuild, EmittersOfOneTemplateShareOneRecordAndTheLastOneClearsThePage) {
    const int first = Kyrel_LoadEmitter(file, "fountain");
    const int second = Kyrel_LoadEmitter(file, "fountain");
    const int copy = Kyrel_DuplicateEmitter(first);
    ASSERT_GE(first, 1);
    ASSERT_GE(second, 1);
    ASSERT_GE(copy, 1);
    ASSERT_EQ(&Frame(first), &Frame(copy)) << "a duplicate shares the template";
    ASSERT_NE(&Frame(first), &Frame(second)) << "each load makes its own";
    ASSERT_NE(List().registry, nullptr) << "the library's list reads the emitter registry";

    // The duplicate and its source are one emitter to the atlas; the second load draws the same picture from
    // the same pixels.
    const float ratio = Build({copy, first, second});
    ASSERT_EQ(List().emitters.size(), 2u);
    EXPECT_EQ(List().emitters[0]->emitter, copy);
    EXPECT_EQ(List().emitters[1]->emitter, second);
    EXPECT_TRUE(List().emitters[1]->frames[0].duplicate);
    const KYREL_TEXTURE& frame = Frame(first);
    ASSERT_EQ(List().GetPageCount(), 1);
    EXPECT_EQ(frame.atlas_index, 0);
    EXPECT_EQ(Frame(second).atlas_index, 0);
    // One dot on a page: the page is the dot's size rounded up to a power of two, the frame at its corner.
    const int dot = frame.source_width;
    int side = 1;
    while (side < dot) {
        side *= 2;
    }
    EXPECT_EQ(frame.texture_width, side);
    EXPECT_EQ(frame.left, 0.0f);
    EXPECT_FLOAT_EQ(frame.right, static_cast<float>(dot - 1) / static_cast<float>(side - 1));
    EXPECT_FLOAT_EQ(ratio, static_cast<float>(dot * frame.source_height) / static_cast<float>(side * side));
    const auto changes = Drain();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].change.type, kChangeCreatePage);
    EXPECT_EQ(changes[0].change.width, side);
    EXPECT_EQ(changes[1].change.type, kChangeLoadFrame);
    EXPECT_EQ(changes[1].change.width, dot);
    EXPECT_EQ(changes[1].file_name, "dot.png");
    EXPECT_EQ(changes[1].data, std::vector<unsigned char>(frame.data, frame.data + frame.data_length));

    // Unloading one of two emitters of a template hands the record to the other and queues nothing; the
    // second load's frame owns no pixels, so its unload queues nothing either.
    Unload(copy);
    EXPECT_TRUE(Unread().empty());
    EXPECT_EQ(List().emitters[0]->emitter, first);
    EXPECT_EQ(Frame(first).atlas_index, 0);
    Unload(second);
    EXPECT_TRUE(Unread().empty());
    ASSERT_EQ(List().emitters.size(), 1u);

    // The last one clears its rectangle; its page empties and its delete, cancelling the clear, stands at
    // the front.
    Unload(first);
    EXPECT_EQ(Unread(), (std::vector<std::tuple<int, int, int>>{{kChangeDeletePage, 0, first}}));
    EXPECT_EQ(List().GetPageCount(), 0);
    EXPECT_TRUE(List().emitters.empty());
}

TEST_F(AtlasBuild, DestroyingTheLibraryEmptiesTheList) {
    const int fountain = Kyrel_LoadEmitter(file, "fountain");
    Build({fountain});
    ASSERT_GT(List().GetChangeCount(), 0);
    Kyrel_DestroyAll();
    EXPECT_EQ(List().GetChangeCount(), 0);
    EXPECT_EQ(List().GetPageCount(), 0);
    EXPECT_TRUE(List().emitters.empty());
    EXPECT_NE(List().registry, nullptr);
}

TEST_F(AtlasBuild, AnotherEmittersDuplicateTakesOverThePicture) {
    const int fountain = Kyrel_LoadEmitter(file, "fountain");
    const int plain = Kyrel_LoadEmitter(file, "plain");
    Build({fountain, plain});
    ASSERT_EQ(List().emitters.size(), 2u);
    ASSERT_TRUE(List().emitters[1]->frames[0].duplicate) << "both templates draw the same picture";
    EXPECT_EQ(Frame(plain).atlas_index, Frame(fountain).atlas_index);
    EXPECT_EQ(Frame(plain).left, Frame(fountain).left);

    // Before the host has read the load, the pending load passes to the survivor with its picture.
    Unload(fountain);
    const auto unread = Unread();
    ASSERT_EQ(unread.size(), 2u);
    EXPECT_EQ(std::get<0>(unread[1]), kChangeLoadFrame);
    EXPECT_EQ(std::get<2>(unread[1]), plain);
    const KYREL_CHANGE_ATLAS& load = *List().GetChange(1);
    ASSERT_NE(load.data, nullptr);
    EXPECT_EQ(load.data_length, Frame(plain).data_length);
    EXPECT_FALSE(List().emitters[0]->frames[0].duplicate);
    EXPECT_EQ(Frame(plain).atlas_index, 0);

    // The survivor's unload then withdraws the load, and the page the host never heard of goes silently.
    Unload(plain);
    EXPECT_TRUE(Unread().empty());
}

TEST_F(AtlasBuild, ClosingAFileWithdrawsOnlyWhatTheHostHasNotRead) {
    const int fountain = Kyrel_LoadEmitter(file, "fountain");
    Build({fountain});
    Drain();
    List().DeleteEmitter(fountain, true);
    EXPECT_TRUE(Unread().empty());
    EXPECT_EQ(List().emitters.size(), 1u) << "the host keeps drawing what it loaded";
    EXPECT_EQ(List().GetPageCount(), 1);

    // Built anew and closed before a drain: the load is withdrawn and the page's create with it.
    List().Create(256, 256, 1, 0.1f, false);
    ASSERT_EQ(Unread().size(), 3u) << "the old page's delete, the new page's create and its load";
    List().DeleteEmitter(fountain, true);
    EXPECT_EQ(Unread(), (std::vector<std::tuple<int, int, int>>{{kChangeDeletePage, 0, 0}}));
    EXPECT_TRUE(List().emitters.empty());
    EXPECT_EQ(Frame(fountain).atlas_index, -1);
}

TEST_F(AtlasBuild, ARebuildRenumbersEveryFrameOnce) {
    const int fountain = Kyrel_LoadEmitter(file, "fountain");
    const int copy = Kyrel_DuplicateEmitter(fountain);
    KYREL_TEXTURE stranger;
    stranger.texture_width = stranger.texture_height = 64;
    stranger.file_name = "sheet.png";
    List().AddStaticAtlas(99, &stranger);
    Build({fountain, copy});
    ASSERT_EQ(Frame(fountain).atlas_index, 1);
    // Deleting the static page before it moves the shared frame down once, not once per emitter.
    List().DeleteTexture(0, 0);
    EXPECT_EQ(Frame(fountain).atlas_index, 0);
    EXPECT_EQ(List().emitters[0]->frames[0].page, 0);
    EXPECT_EQ(List().FindStaticPage(99, "sheet.png"), -1);
}

TEST_F(AtlasBuild, AStaticPageGoesWithTheLastEmitterOfItsFileThatDrawsFromIt) {
    EffectBuilder with_atlas;
    with_atlas.FileId(77).AddAtlas("sheet", 64, 64);
    const std::vector<uint8_t> atlas_bytes = with_atlas.Build();
    const int atlas_file = Kyrel_OpenFileInMemory(atlas_bytes.data());
    ASSERT_GE(atlas_file, 1);
    const int first = Kyrel_LoadEmitter(atlas_file, "fountain");
    const int second = Kyrel_LoadEmitter(atlas_file, "fountain");
    const int dynamic = Kyrel_LoadEmitter(file, "fountain");
    const int copy = Kyrel_DuplicateEmitter(second);
    ASSERT_TRUE(GetApiData().GetBridgeEmitter()->GetEmitter(first)->static_atlas);
    // The pictures of a file with static atlases lie on its prebuilt pages, found by the pictures' names.
    if (List().FindStaticPage(77, "dot.png") < 0) {
        KYREL_TEXTURE sheet;
        sheet.texture_width = sheet.texture_height = 64;
        sheet.file_name = "dot.png";
        List().AddStaticAtlas(77, &sheet);
    }
    const int page = List().FindStaticPage(77, "dot.png");
    ASSERT_GE(page, 0);
    Build({first, second, dynamic, copy});
    ASSERT_EQ(List().emitters.size(), 1u) << "emitters on static pages, duplicates too, are not packed";
    EXPECT_EQ(List().emitters[0]->emitter, dynamic);
    Drain();

    Unload(first);
    EXPECT_TRUE(Unread().empty()) << "the second emitter still draws from the page";
    EXPECT_EQ(List().FindStaticPage(77, "dot.png"), page);
    Unload(second);
    EXPECT_TRUE(Unread().empty()) << "the duplicate draws from the same records";
    Unload(copy);
    const auto unread = Unread();
    ASSERT_EQ(unread.size(), 1u);
    EXPECT_EQ(unread[0], std::make_tuple(static_cast<int>(kChangeDeletePage), page, copy));
    EXPECT_EQ(List().GetChange(List().GetChangeReadPosition())->static_id, 77u);
    EXPECT_EQ(List().FindStaticPage(77, "dot.png"), -1);
}

TEST_F(AtlasBuild, WithoutPagesEachPictureSetIsCountedOnce) {
    const int first = Kyrel_LoadEmitter(file, "fountain");
    const int copy = Kyrel_DuplicateEmitter(first);
    const int second = Kyrel_LoadEmitter(file, "fountain");
    const int plain = Kyrel_LoadEmitter(file, "plain");
    ASSERT_GE(plain, 1);
    ASSERT_NE(Frame(first).data, nullptr);
    // Three sets of records, all of the same one picture: the host is to load it once, from the set met first
    // (emitters are visited in handle order), and the repeats keep no pictures of their own.
    EXPECT_EQ(List().GetTextureCount(), 1);
    EXPECT_EQ(List().GetTexture(1), nullptr);
    int kept = 0;
    for (int handle : {first, second, plain}) {
        const KYREL_TEXTURE& records = Frame(handle);
        if (List().GetTexture(0) == &records) {
            ++kept;
            EXPECT_NE(records.data, nullptr);
            EXPECT_NE(records.file_name, nullptr);
        } else {
            EXPECT_EQ(records.data, nullptr);
            EXPECT_EQ(records.file_name, nullptr);
            EXPECT_EQ(records.path, nullptr);
        }
    }
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(&Frame(copy), &Frame(first)) << "a duplicate's records are its source's, no repeat of them";
    const KYREL_TEXTURE* shown = List().GetTexture(0);
    Build({first, second, plain});
    EXPECT_EQ(List().GetTextureCount(), 1) << "with pages, the pages";
    EXPECT_EQ(List().GetTexture(0), &Frame(first)) << "the page's first frame";
    EXPECT_NE(shown, nullptr);
}

TEST_F(AtlasBuild, AStaticPageThatOnlyALaterFrameUsesGoesToo) {
    // A layer of three pictures, the first two of one name: each of the two names lies on a page of its own.
    EffectBuilder with_atlas;
    with_atlas.FileId(78).AddAtlas("sheet", 64, 64);
    using testing::FilerRecord;
    with_atlas.Textures()[0].pictures = {FilerRecord::Picture("a.png", testing::DotPng(16), 16, 16),
                                         FilerRecord::Picture("a.png", testing::DotPng(8), 8, 8),
                                         FilerRecord::Picture("b.png", testing::DotPng(4), 4, 4)};
    const std::vector<uint8_t> atlas_bytes = with_atlas.Build();
    const int atlas_file = Kyrel_OpenFileInMemory(atlas_bytes.data());
    ASSERT_GE(atlas_file, 1);
    const int emitter = Kyrel_LoadEmitter(atlas_file, "fountain");
    ASSERT_GE(emitter, 1);
    const CMaterialLink& link =
        GetApiData().GetBridgeEmitter()->GetEmitter(emitter)->GetParticleSystem()->GetParticles(0)->material;
    ASSERT_EQ(link.GetFrameCount(0), 3);
    for (const char* name : {"a.png", "b.png"}) {
        if (List().FindStaticPage(78, name) < 0) {
            KYREL_TEXTURE sheet;
            sheet.texture_width = sheet.texture_height = 64;
            sheet.file_name = name;
            List().AddStaticAtlas(78, &sheet);
        }
    }
    Drain();
    Unload(emitter);
    EXPECT_EQ(List().FindStaticPage(78, "a.png"), -1);
    EXPECT_EQ(List().FindStaticPage(78, "b.png"), -1);
    EXPECT_EQ(Unread().size(), 2u);
}

TEST_F(AtlasBuild, ABuildRebuildsTheSharedProgramInPlace) {
    const int fountain = Kyrel_LoadEmitter(file, "fountain");
    ASSERT_GE(fountain, 1);
    CKyrelEmitter& source = *GetApiData().GetBridgeEmitter()->GetEmitter(fountain);
    source.CreateRenderChanges();
    const int copy = Kyrel_DuplicateEmitter(fountain);
    ASSERT_GE(copy, 1);
    CRenderChanges* program = source.GetRenderChanges(false);
    ASSERT_NE(program, nullptr);
    ASSERT_TRUE(program->IsBuilt());
    ASSERT_EQ(GetApiData().GetBridgeEmitter()->GetEmitter(copy)->GetRenderChanges(false), program);
    // The texture the particle type's first part binds on stage 0, from nothing drawn before it.
    const auto bound_page = [&] {
        const RENDER_STATES_CHANGES* into = program->GetPartTransition(0, program->GetPartCount());
        int page = -100;
        for (const RENDER_CHANGE& change : into->changes) {
            if (change.kind == KYREL_STATE_TEXTURE && change.stage == 0) {
                page = change.value;
            }
        }
        return page;
    };

    // A page in front moves the frame to page 1: the program that was built before the build, and that the
    // duplicate holds too, binds page 1 without being replaced.
    KYREL_TEXTURE sheet;
    sheet.texture_width = sheet.texture_height = 64;
    sheet.file_name = "sheet.png";
    List().AddStaticAtlas(5, &sheet);
    const uint64_t before = program->generation;
    Build({copy});
    ASSERT_EQ(Frame(fountain).atlas_index, 1);
    EXPECT_NE(program->generation, before);
    EXPECT_EQ(source.GetRenderChanges(false), program);
    EXPECT_EQ(GetApiData().GetBridgeEmitter()->GetEmitter(copy)->GetRenderChanges(false), program);
    EXPECT_EQ(bound_page(), 1);
}

}  // namespace
}  // namespace Quenvaro
