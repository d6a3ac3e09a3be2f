/*
 * Checks how a CKyrelFile opens, refuses, shares and closes effect files, and how a CRecordStream
 * reads one record. EffectBuilder makes the file as bytes, BuildAll also gives the span of each
 * section and record, and a test may patch or cut those bytes before Bytes puts a stream over
 * them. Files opened with one CQfxManager and the same file ID share meshes, background pictures,
 * background meshes and materials, so a test needing independent reads takes a new cache each
 * round. Records are read from the file's stream after the open, with the file's RecordLoadContext
 * installed first.
 */
#include "effect/effect_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "effect/emitter_template.h"
#include "effect/folder.h"
#include "effect/level_templates.h"
#include "effect/record_load_context.h"
#include "effect/record_stream.h"
#include "foundation/result_codes.h"
#include "materials/track_material.h"
#include "support/effect_builder.h"

namespace Quenvaro {
namespace {

using testing::BuiltEffect;
using testing::EffectBuilder;
using testing::PictureListRecord;

/// A stream over bytes the test keeps.
struct Bytes {
    // Declared before the stream, so the bytes are there before it opens and are destroyed after
    // it.
    std::vector<uint8_t> data;
    CKyrelStreamMemory stream;

    // The stream opens on the member, as the parameter is empty once it has been moved from.
    explicit Bytes(std::vector<uint8_t> bytes) : data(std::move(bytes)) {
        stream.Open(reinterpret_cast<const char*>(data.data()), static_cast<uint32_t>(data.size()), kStreamRead);
    }
};

// Overwrites four bytes in place, in the machine's own byte order. The copy goes through memcpy
// because `at` need not be aligned. Nothing checks the range, so `at + 4` must not exceed the
// size.
void PatchU32(std::vector<uint8_t>& bytes, uint32_t at, uint32_t value) {
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

// The state decides whether the list survives loading as a background or second picture list: 0 is
// dropped, while 1 and 2 are kept.
PictureListRecord OnePictureList(int state) {
    PictureListRecord list;
    list.id = 3;
    list.state = state;
    list.pictures = {testing::FilerRecord::Picture("bg.png", testing::DotPng(4), 4, 4)};
    return list;
}

/// A fountain with every shared section present, under `id`.
EffectBuilder SharedSectionsEffect(uint32_t id) {
    EffectBuilder builder;
    // The ID is the key the cache files the sections under, so two effects built with the same ID
    // share them and tests pick IDs accordingly.
    builder.FileId(id);
    builder.Meshes();
    // State 1, since a list of state 0 would be dropped and leave the section without a list to
    // count.
    builder.BackgroundPictures() = {OnePictureList(1)};
    builder.BackgroundMeshes();
    return builder;
}

TEST(CKyrelFile, OpensWithOnlyAnIndex) {
    EffectBuilder builder;
    // The builder writes textures and materials unless told otherwise, so both have to be taken
    // out to leave the index alone.
    builder.RemoveTextures();
    builder.RemoveMaterials();
    Bytes bytes(builder.Build());
    CQfxManager cache;
    CKyrelFile file(&cache);
    ASSERT_EQ(file.OpenStream(&bytes.stream, true), kResultSuccess);
    // Textures and second pictures come back by reference and are empty when absent; meshes,
    // background pictures and background meshes come back as pointers and are null.
    EXPECT_EQ(file.GetTextures().GetCount(), 0);
    EXPECT_EQ(file.GetMeshes(), nullptr);
    EXPECT_EQ(file.GetBackgroundPictures(), nullptr);
    EXPECT_EQ(file.GetBackgroundMeshes(), nullptr);
    EXPECT_EQ(file.GetSecondPictures().GetCount(), 0);
    EXPECT_EQ(cache.GetCount(), 0);
    // A bare name is found from the current folder, which is \"//\" after an open; the full path
    // \"//fountain\" finds the same kind of entry.
    EXPECT_NE(file.GetEmitterAT("fountain"), nullptr);
    EXPECT_STREQ(file.GetCurrentFolder(), "//");
}

TEST(CKyrelFile, RefusalsKeepTheStreamAttached) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int result;
    };
    EffectBuilder old;
    old.VersionText("1.17 (release)");
    EffectBuilder no_index;
    no_index.NoIndex();
    EffectBuilder short_header;
    short_header.Header().signature = testing::kShortSignature;
    // Bytes that are no effect file give kResultError; an effect file that is recognised but
    // cannot be used gives kResultUnsupported.
    const Case cases[] = {
        {"no effect file", {1, 2, 3, 4, 5, 6, 7, 8}, kResultError},
        {"empty", {}, kResultError},
        {"version no longer accepted", old.Build(), kResultUnsupported},
        {"no index", no_index.Build(), kResultUnsupported},
        {"short header", short_header.Build(), kResultUnsupported},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // In the empty case the vector's data pointer may be null and the length is 0; the open
        // still has to answer with an error.
        Bytes bytes(c.bytes);
        CKyrelFile file;
        EXPECT_EQ(file.OpenStream(&bytes.stream, true), c.result);
        // A refused open leaves the link in place on both sides: the file points to the stream and
        // the stream names the file as its owner.
        EXPECT_EQ(file.GetStream(), &bytes.stream);
        EXPECT_EQ(bytes.stream.GetOwner(), &file);
    }
}

TEST(CKyrelFile, DamagedHeaderIndexOrSectionFailsTheOpen) {
    EffectBuilder builder = SharedSectionsEffect(77);
    builder.SecondPictures() = {OnePictureList(1)};
    const BuiltEffect built = builder.BuildAll();
    struct Case {
        const char* what;
        // Offset of the four bytes to overwrite. The index is measured from its end: the patch
        // covers the bytes from end - 8 up to end - 4 and leaves the last four as they were.
        uint32_t at;
    };
    // A count of -1 where each section's first count stands.
    const Case cases[] = {
        {"index", built.layout.index.end - 4 - 4},
        {"textures", built.layout.textures.start},
        {"meshes", built.layout.meshes.start},
        {"background pictures", built.layout.background_pictures.start},
        {"background meshes", built.layout.background_meshes.start},
        {"second pictures", built.layout.second_pictures.start},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each round spoils a new copy, so exactly one section is damaged at a time.
        std::vector<uint8_t> damaged = built.bytes;
        PatchU32(damaged, c.at, 0xFFFFFFFF);
        Bytes bytes(damaged);
        // The cache is new as well. With one cache for all rounds, sections stored under ID 77 by
        // an earlier round would be taken from there, and the damaged bytes would not be read.
        CQfxManager cache;
        CKyrelFile file(&cache);
        EXPECT_EQ(file.OpenStream(&bytes.stream, true), kResultError);
        // Nothing damaged reaches the cache.
        const QFX_MANAGER* entry = cache.FindFile(77);
        // An entry may be missing, or may already hold sections read before the damaged one, so
        // the pointer is looked at only where there is an entry and the background meshes were the
        // damaged part.
        if (entry != nullptr && std::string(c.what) == "background meshes") {
            EXPECT_EQ(entry->background_meshes, nullptr);
        }
    }

    // An atlas list longer than the header can hold.
    EffectBuilder atlas;
    atlas.AddAtlas("sheet.png", 64, 64);
    BuiltEffect with_atlas = atlas.BuildAll();
    // Counts back from the header's end: 1 + 4 + 18 + 4 puts the count 27 bytes before it. The 9
    // is the length of \"sheet.png\", so another name needs another offset.
    const uint32_t count_at = with_atlas.layout.header.end - 1 - 4 - (1 + 9 + 8) - 4;
    // 0x10000000 is positive even as a signed number, so a test for negative counts would let it
    // through; it has to be measured against the bytes the header has left.
    PatchU32(with_atlas.bytes, count_at, 0x10000000);
    Bytes bytes(with_atlas.bytes);
    CKyrelFile file;
    EXPECT_EQ(file.OpenStream(&bytes.stream, true), kResultError);
}

TEST(CKyrelFile, ClosingAHostStreamClosesButKeepsIt) {
    Bytes bytes(EffectBuilder().Build());
    {
        // The inner scope ends the file's life while the stream lives on, so the last check sees
        // the stream after the file's destructor has run.
        CKyrelFile file;
        ASSERT_EQ(file.OpenStream(&bytes.stream, true), kResultSuccess);
        // A memory stream has no name, so the file has none, and Close says so.
        EXPECT_EQ(file.GetFileName(), "");
        // The error is about the missing name only. The stream is still let go and closed, as the
        // null pointers and the length of 0 show.
        EXPECT_EQ(file.Close(), kResultError);
        EXPECT_EQ(file.GetStream(), nullptr);
        EXPECT_EQ(bytes.stream.GetOwner(), nullptr);
        EXPECT_EQ(bytes.stream.GetLength(), 0u);
    }
    // The stream outlives the file it served.
    EXPECT_EQ(bytes.stream.GetPosition(), 0u);
}

TEST(CKyrelFile, TheFileNameIsThePathsLastComponent) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kyrel_effect_file_test";
    std::filesystem::create_directories(dir / "sub");
    const std::filesystem::path path = dir / "sub" / "effect";
    {
        const std::vector<uint8_t> data = EffectBuilder().Build();
        // The temporary ofstream is destroyed at the end of this statement, which flushes and
        // closes it, so the file is complete on disk before OpenFile reads it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    }
    CKyrelFile file;
    ASSERT_EQ(file.OpenFile(path.string().c_str()), kResultSuccess);
    EXPECT_EQ(file.GetFileName(), "effect");
    // OpenFile makes a stream of its own, unlike OpenStream, which is handed the caller's.
    EXPECT_FALSE(file.IsStreamBorrowed());
    EXPECT_EQ(file.Close(), kResultSuccess);
    // The first Close succeeded because this file has a name; the second finds no stream left to
    // close.
    EXPECT_EQ(file.Close(), kResultError);
    EXPECT_EQ(file.OpenFile((dir / "missing").string().c_str()), kResultError);
    std::filesystem::remove_all(dir);
}

TEST(CKyrelFile, MemoryBlocksOpenWithoutALength) {
    const std::vector<uint8_t> data = EffectBuilder().Build();
    CKyrelFile file;
    // Only a pointer is passed, so the block has to be a whole effect file. It is declared before
    // the file and so outlives it.
    ASSERT_EQ(file.OpenMemory(reinterpret_cast<const char*>(data.data())), kResultSuccess);
    EXPECT_EQ(file.GetFileName(), "");
    EXPECT_NE(file.GetEmitterAT("//fountain"), nullptr);
}

TEST(CKyrelFile, StaticAtlasesStandInForTheTextures) {
    EffectBuilder builder;
    builder.AddAtlas("sprites1.png", 512, 256).Header().atlas_name = "sprites";
    builder.FileId(31);
    Bytes bytes(builder.Build());
    CKyrelFile file;
    ASSERT_EQ(file.OpenStream(&bytes.stream, true), kResultSuccess);
    // The header still says that textures were written, while HasTextures answers for what the
    // file serves. With an atlas present the two differ, so code that wants pictures has to ask
    // HasTextures.
    EXPECT_TRUE(file.GetHeader().has_textures);
    EXPECT_FALSE(file.HasTextures());
    EXPECT_EQ(file.GetTextures().GetCount(), 0);
    KYREL_STATIC_ATLAS atlas{};
    ASSERT_TRUE(file.GetAtlas(0, &atlas));
    EXPECT_STREQ(atlas.name, "sprites1.png");
    // The atlas name is stored once in the header and handed out with the atlas, as is the file
    // ID.
    EXPECT_STREQ(atlas.atlas_name, "sprites");
    EXPECT_EQ(atlas.width, 512);
    EXPECT_EQ(atlas.height, 256);
    EXPECT_EQ(atlas.file_id, 31u);

    Bytes plain(EffectBuilder().Build());
    CKyrelFile without;
    ASSERT_EQ(without.OpenStream(&plain.stream, true), kResultSuccess);
    EXPECT_TRUE(without.HasTextures());
    EXPECT_EQ(without.GetTextures().GetCount(), 1);
    // The 9 is a marker: when the index names no atlas, GetAtlas answers false and leaves the
    // caller's structure as it was.
    KYREL_STATIC_ATLAS untouched{};
    untouched.width = 9;
    EXPECT_FALSE(without.GetAtlas(0, &untouched));
    EXPECT_EQ(untouched.width, 9);
}

TEST(CKyrelFile, FilesOfOneIdShareTheirSections) {
    CQfxManager cache;
    Bytes first_bytes(SharedSectionsEffect(5).Build());
    CKyrelFile first(&cache);
    ASSERT_EQ(first.OpenStream(&first_bytes.stream, true), kResultSuccess);
    ASSERT_NE(first.GetMeshes(), nullptr);
    ASSERT_NE(first.GetBackgroundPictures(), nullptr);
    ASSERT_NE(first.GetBackgroundMeshes(), nullptr);
    EXPECT_EQ(first.GetBackgroundPictures()->GetCount(), 1);
    const QFX_MANAGER* entry = cache.FindFile(5);
    ASSERT_NE(entry, nullptr);
    // The entry holds the very object the first file uses, not a second reading of it.
    EXPECT_EQ(entry->meshes.get(), first.GetMeshes());
    EXPECT_EQ(cache.GetCount(), 1);

    // The second file's sections would be refused if they were read.
    BuiltEffect second_built = SharedSectionsEffect(5).BuildAll();
    PatchU32(second_built.bytes, second_built.layout.meshes.start, 0xFFFFFFFF);
    PatchU32(second_built.bytes, second_built.layout.background_pictures.start, 0xFFFFFFFF);
    PatchU32(second_built.bytes, second_built.layout.background_meshes.start, 0xFFFFFFFF);
    Bytes second_bytes(second_built.bytes);
    CKyrelFile second(&cache);
    ASSERT_EQ(second.OpenStream(&second_bytes.stream, true), kResultSuccess);
    // Equal pointers, together with the successful open, show that the sections came from the
    // cache: a count of -1 in any of them would have failed the open.
    EXPECT_EQ(second.GetMeshes(), first.GetMeshes());
    EXPECT_EQ(second.GetBackgroundPictures(), first.GetBackgroundPictures());
    EXPECT_EQ(second.GetBackgroundMeshes(), first.GetBackgroundMeshes());
    EXPECT_EQ(cache.GetCount(), 1);

    // Closed and opened again, a file finds its sections as they were.
    first.Clear();
    CKyrelFile again(&cache);
    // These are the patched bytes once more, so the sections can come only from the cache. The
    // stream is declared after its file here and is destroyed first, which detaches it from the
    // file.
    Bytes again_bytes(second_built.bytes);
    ASSERT_EQ(again.OpenStream(&again_bytes.stream, true), kResultSuccess);
    EXPECT_EQ(again.GetBackgroundPictures(), entry->background_pictures.get());
}

TEST(CKyrelFile, ASectionCutShortIsNeverHandedOn) {
    EffectBuilder builder = SharedSectionsEffect(6);
    builder.RemoveTextures();
    const BuiltEffect whole = builder.BuildAll();
    const testing::Span pictures = whole.layout.background_pictures;
    ASSERT_TRUE(pictures.present());
    // The cut falls inside the pictures' record. What lies behind it reads as nothing, which is no damage, so
    // the file still opens.
    ASSERT_LE(whole.layout.meshes.end, pictures.start);
    // Keeps everything up to two bytes before the end of the background pictures. The meshes end
    // earlier, as just asserted, and so remain whole.
    std::vector<uint8_t> cut(whole.bytes.begin(), whole.bytes.begin() + pictures.end - 2);

    CQfxManager cache;
    Bytes cut_bytes(cut);
    CKyrelFile first(&cache);
    ASSERT_EQ(first.OpenStream(&cut_bytes.stream, true), kResultSuccess);
    // The file that was cut keeps its incomplete pictures for itself. The entry has the whole
    // meshes but a null in place of the pictures, so the next file of the ID reads its own.
    ASSERT_NE(first.GetBackgroundPictures(), nullptr);
    const QFX_MANAGER* entry = cache.FindFile(6);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->background_pictures, nullptr);
    EXPECT_NE(entry->meshes, nullptr);

    Bytes whole_bytes(whole.bytes);
    CKyrelFile second(&cache);
    ASSERT_EQ(second.OpenStream(&whole_bytes.stream, true), kResultSuccess);
    EXPECT_NE(second.GetBackgroundPictures(), first.GetBackgroundPictures());
    // The whole reading fills the gap in the existing entry, while the meshes still come from the
    // first file's reading.
    EXPECT_EQ(entry->background_pictures.get(), second.GetBackgroundPictures());
    EXPECT_EQ(second.GetMeshes(), first.GetMeshes());

    // What is loaded from the first file keeps looking into what it read after it has closed.
    const RecordLoadContext loading = first.GetRecordLoadContext();
    ASSERT_NE(loading.meshes, nullptr);
    // A bare pointer that owns nothing. `loading` was taken before Clear and has to stay alive for
    // as long as this is used.
    const CPictureManager* kept = first.GetBackgroundPictures();
    const int kept_lists = kept->GetCount();
    first.Clear();
    EXPECT_EQ(kept->GetCount(), kept_lists);
    EXPECT_EQ(cache.FindFile(6), entry);
}

TEST(CKyrelFile, BackgroundAndSecondPictureListsOfState0AreDropped) {
    EffectBuilder builder;
    // One of these two lists is left after loading, the one of state 2.
    builder.BackgroundPictures() = {OnePictureList(0), OnePictureList(2)};
    // Of these three only the last is left, so dropping has to cope with neighbouring lists of
    // state 0 as well.
    builder.SecondPictures() = {OnePictureList(0), OnePictureList(0), OnePictureList(1)};
    Bytes bytes(builder.Build());
    CKyrelFile file;
    ASSERT_EQ(file.OpenStream(&bytes.stream, true), kResultSuccess);
    ASSERT_NE(file.GetBackgroundPictures(), nullptr);
    EXPECT_EQ(file.GetBackgroundPictures()->GetCount(), 1);
    EXPECT_EQ(file.GetSecondPictures().GetCount(), 1);
    // The textures keep every list.
    EXPECT_EQ(file.GetTextures().GetCount(), 1);
}

TEST(CKyrelFile, AStreamServesOneFileAtATime) {
    Bytes bytes(EffectBuilder().Build());
    CKyrelFile first;
    ASSERT_EQ(first.OpenStream(&bytes.stream, true), kResultSuccess);
    {
        CKyrelFile second;
        // The first open has read from the stream, so it goes back to the start before another
        // file reads it.
        bytes.stream.SetPosition(0);
        EXPECT_EQ(second.OpenStream(&bytes.stream, true), kResultSuccess);
        // Attaching the stream to the second file also clears the first one's pointer, so the two
        // never both close it.
        EXPECT_EQ(first.GetStream(), nullptr);
        EXPECT_EQ(second.GetStream(), &bytes.stream);
    }
    // The second file closed the stream when it went; the first holds no pointer to it.
    EXPECT_EQ(bytes.stream.GetOwner(), nullptr);
    EXPECT_EQ(first.GetStream(), nullptr);
}

TEST(CKyrelFile, AStreamThatGoesFirstLeavesTheFileWithout) {
    const std::vector<uint8_t> data = EffectBuilder().Build();
    CKyrelFile file;
    {
        CKyrelStreamMemory stream;
        stream.Open(reinterpret_cast<const char*>(data.data()), static_cast<uint32_t>(data.size()), kStreamRead);
        ASSERT_EQ(file.OpenStream(&stream, true), kResultSuccess);
    }
    // The stream's end clears the file's pointer to it, so Close finds nothing to close instead of
    // touching a destroyed object.
    EXPECT_EQ(file.GetStream(), nullptr);
    EXPECT_EQ(file.Close(), kResultError);
}

TEST(CKyrelFile, EveryCutOfAFileOpensOrIsRefusedCleanly) {
    EffectBuilder builder = SharedSectionsEffect(8);
    builder.SecondPictures() = {OnePictureList(1)};
    const std::vector<uint8_t> whole = builder.Build();
    // One cache for all the cuts and the whole file, which share ID 8: an incomplete section
    // stored by any cut would be handed to the final open.
    CQfxManager cache;
    for (size_t size = 0; size < whole.size(); size += 7) {
        // The first round has size 0, an empty file; after that the file grows by seven bytes a
        // round.
        Bytes bytes(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(size)));
        CKyrelFile file(&cache);
        const int result = file.OpenStream(&bytes.stream, true);
        EXPECT_TRUE(result == kResultSuccess || result == kResultError || result == kResultUnsupported);
    }
    // None of the cuts left anything in the cache that a whole file would take.
    Bytes bytes(whole);
    CKyrelFile file(&cache);
    ASSERT_EQ(file.OpenStream(&bytes.stream, true), kResultSuccess);
    // Would differ if a cut had left background pictures in the cache that lacked their list.
    EXPECT_EQ(file.GetBackgroundPictures()->GetCount(), 1);
}

/// Reads the record of every entry below `entry` as its kind says; answers how many read undamaged.
int ReadEveryRecord(CKyrelFile& file, const EmitterAT& entry) {
    int whole = 0;
    // Each record gets its own stream at the entry's offset, so damage in one does not mark the
    // next. Both callers install the file's load context before the walk.
    CRecordStream stream(*file.GetStream(), entry.offset);
    if (entry.IsFolder()) {
        CFolder folder;
        folder.Serialize(stream, false);
        // A damaged folder record is not counted, but the walk goes on, as the children come from
        // the index and not from this record.
        whole += stream.IsDamaged() ? 0 : 1;
        for (const auto& child : static_cast<const FolderAT&>(entry).children) {
            whole += ReadEveryRecord(file, *child);
        }
    } else if (entry.kind == kEntryTemplate) {
        CParticleSystemLib item;
        item.Serialize(stream, false);
        if (!stream.IsDamaged()) {
            // Constants are worked out only from a template that read undamaged.
            item.RefreshConstants(false, false);
            ++whole;
        }
    }
    // Attached entries are followed for every kind. An entry that is neither folder nor template
    // adds nothing itself but still has these visited.
    for (const auto& attached : entry.attached) {
        whole += ReadEveryRecord(file, *attached);
    }
    return whole;
}

// A file with any one byte spoilt is refused, or opens and its records read, damaged or not, without harm.
TEST(CKyrelFile, EverySpoiltByteGivesARefusalOrAUsableFile) {
    EffectBuilder builder = SharedSectionsEffect(31);
    // The second type names the first as its parent, so the file also holds a link between types
    // that a spoilt byte can hit.
    builder.Template(0).AddParticleType("second").Parent(builder.Template(0).ParticleType(0));
    const std::vector<uint8_t> whole = builder.Build();
    int opened = 0;
    // Every thirteenth byte (a stride prime to the four-byte fields), alternately inverted and with its top bit
    // flipped.
    for (size_t at = 0; at < whole.size(); at += 13) {
        std::vector<uint8_t> spoilt = whole;
        // Offset 0 is inverted, 13 has its top bit flipped, 26 is inverted, and so on: 0x01 would
        // become 0xFE in the first way and 0x81 in the second.
        spoilt[at] ^= (at / 13) % 2 == 0 ? 0xFF : 0x80;
        // New for each round, so that no section of an earlier file stands in for the spoilt one.
        CQfxManager cache;
        Bytes bytes(std::move(spoilt));
        CKyrelFile file(&cache);
        const int result = file.OpenStream(&bytes.stream, true);
        ASSERT_TRUE(result == kResultSuccess || result == kResultError || result == kResultUnsupported) << at;
        if (result == kResultSuccess) {
            ++opened;
            const RecordLoadContext context = file.GetRecordLoadContext();
            // Declared after the context it is built from, and therefore destroyed before it.
            const ScopedRecordLoadContext installed(context);
            ReadEveryRecord(file, file.GetIndex());
        }
    }
    // Without this the loop would also pass if every spoilt file were refused and no record were
    // ever read.
    EXPECT_GT(opened, 0);
    // The file itself reads whole: its folder and template.
    Bytes bytes(whole);
    CQfxManager cache;
    CKyrelFile file(&cache);
    ASSERT_EQ(file.OpenStream(&bytes.stream, true), kResultSuccess);
    const RecordLoadContext context = file.GetRecordLoadContext();
    const ScopedRecordLoadContext installed(context);
    EXPECT_GE(ReadEveryRecord(file, file.GetIndex()), 1);
}

// Each layer's texture-coordinate animation is compiled as the materials are read, before any emitter asks.
TEST(CKyrelFile, MaterialLayersAreCompiledAsTheyAreRead) {
    EffectBuilder builder;
    // The track holds percentages, and the compiled values are 100 divided by them: 200 gives 0.5
    // and 400 gives 0.25.
    builder.Materials()[0].layers[0].track.Channel(kKeyScale).initial = {200.0, 400.0, 100.0};
    CQfxManager cache;
    Bytes bytes(builder.Build());
    CKyrelFile file(&cache);
    ASSERT_EQ(file.OpenStream(&bytes.stream, true), kResultSuccess);
    const CTrackMaterial& layer = *file.GetMaterials()->GetAt(0)->GetLayer(0);
    // Already false straight after the open, with no emitter created; the flag is what would ask
    // for a later compilation.
    EXPECT_FALSE(layer.uv_needs_compilation);
    ASSERT_TRUE(layer.HasUvAnimation());
    EXPECT_FLOAT_EQ(layer.uv_scale.constant[0], 0.5f);
    EXPECT_FLOAT_EQ(layer.uv_scale.constant[1], 0.25f);
}

// Whole files of every header layout, template version and particle-type version the builder writes open, and
// the template and type records at their entries read to exactly the ends the builder gives, each with the
// values its version stores and the defaults of what it lacks.
TEST(CKyrelFile, EveryRecordVersionOfAWholeFileReadsToItsEnd) {
    InstallTemplatePartMakers();
    struct Case {
        uint32_t header;
        uint32_t template_version;
        uint32_t type_version;
    };
    // One version varies at a time while the other two stay at their highest, which makes 10 + 19
    // + 27 = 56 cases instead of the 5130 of every combination.
    std::vector<Case> cases;
    for (uint32_t v = 0; v <= 9; ++v) {
        cases.push_back({v, 18, 26});
    }
    for (uint32_t v = 0; v <= 18; ++v) {
        cases.push_back({9, v, 26});
    }
    for (uint32_t v = 0; v <= 26; ++v) {
        cases.push_back({9, 18, v});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "header " << c.header << ", template " << c.template_version << ", type " << c.type_version);
        EffectBuilder builder;
        builder.HeaderVersion(c.header);
        testing::TemplateRecord& item = builder.Template(0).Version(c.template_version);
        // These values all differ from what a reader falls back to, false or 0, so a stored field
        // can be told from a missing one.
        item.no_created_copy = true;
        item.interpolation = true;
        testing::ParticleTypeRecord& type = item.ParticleType(0).Version(c.type_version);
        type.die_with_parent = true;
        type.regular_swing = true;
        type.birth_offset = {1.0f, 2.0f, 3.0f};
        const BuiltEffect built = builder.BuildAll();
        CQfxManager cache;
        Bytes bytes(built.bytes);
        CKyrelFile file(&cache);
        ASSERT_EQ(file.OpenStream(&bytes.stream, true), kResultSuccess);
        // An entry's path is the folder path and template name; a particle type follows after a
        // colon.
        const testing::RecordSpan* item_span = built.layout.Find("//fountain");
        const testing::RecordSpan* type_span = built.layout.Find("//fountain:spray");
        ASSERT_NE(item_span, nullptr);
        ASSERT_NE(type_span, nullptr);
        const RecordLoadContext context = file.GetRecordLoadContext();
        const ScopedRecordLoadContext installed(context);

        CRecordStream item_stream(bytes.stream, item_span->start);
        CParticleSystemLib read_item;
        read_item.Serialize(item_stream, false);
        EXPECT_FALSE(item_stream.IsDamaged());
        // The exact end matters: a field read for the wrong version would stop short of it or run
        // past it, even where the values happen to look right.
        EXPECT_EQ(item_stream.GetPosition(), item_span->end);
        // Version 7 lacks this field and reads as false; version 8 stores it and reads as true.
        // The interpolation field comes in at version 2.
        EXPECT_EQ(read_item.no_created_copy, c.template_version >= 8);
        EXPECT_EQ(read_item.interpolation_mode, c.template_version >= 2);
        ASSERT_EQ(read_item.GetParticlesCount(), 1);
        const CParticlesLib& read_type = *read_item.GetParticles(0);
        // Whatever version the record was written in, the type in memory carries the newest, 26.
        EXPECT_EQ(read_type.version, 26u);
        EXPECT_EQ(read_type.die_with_parent, c.type_version >= 8);
        EXPECT_EQ(read_type.regular_swing, c.type_version >= 14);
        // At type version 25 the offset is not stored and z stays 0; at 26 it reads as the 3 set
        // above.
        EXPECT_EQ(read_type.birth_offset.z, c.type_version >= 26 ? 3.0f : 0.0f);

        CRecordStream type_stream(bytes.stream, type_span->start);
        // The type record is now read by itself from its own offset, and needs a template to own
        // the particle type it is read into.
        CParticleSystemLib owner;
        owner.AddParticles(-1)->Serialize(type_stream, false, false);
        EXPECT_FALSE(type_stream.IsDamaged());
        EXPECT_EQ(type_stream.GetPosition(), type_span->end);
    }
}

/// The picture list of the first layer of the file's first material.
CPictureListLib& FirstLayerPictures(CKyrelFile& file) {
    // Nothing is checked for null, so the file must have a material with a layer. The result
    // belongs to the materials, which files of one ID share, and not to the file passed in.
    return file.GetMaterials()->GetAt(0)->GetLayer(0)->GetPictureList();
}

TEST(CKyrelFile, SharedMaterialsFollowTheTexturesOfTheFileThatServesThem) {
    CQfxManager cache;
    const std::vector<uint8_t> data = EffectBuilder().FileId(12).Build();
    Bytes first_bytes(data);
    // Held by pointer so that the test can end this file's life while the cache stays.
    auto first = std::make_unique<CKyrelFile>(&cache);
    ASSERT_EQ(first->OpenStream(&first_bytes.stream, true), kResultSuccess);
    ASSERT_NE(first->GetMaterials(), nullptr);
    CPictureListLib& pictures = FirstLayerPictures(*first);
    ASSERT_TRUE(pictures.IsIntoManager());
    // The materials are shared, but the textures belong to each file, so the shared list points
    // into one particular file and the link has to be undone before that file goes.
    EXPECT_EQ(pictures.manager, &first->GetTextures());
    EXPECT_EQ(pictures.GetCount(), 1);

    // A second file of the ID, opened and dropped while the first is open, leaves the first's textures linked.
    {
        Bytes duplicate_bytes(data);
        CKyrelFile duplicate(&cache);
        ASSERT_EQ(duplicate.OpenStream(&duplicate_bytes.stream, true), kResultSuccess);
        EXPECT_EQ(duplicate.GetMaterials(), first->GetMaterials());
    }
    EXPECT_EQ(pictures.manager, &first->GetTextures());

    // Closed, the file takes its textures along; the next file of the ID lends its own.
    first.reset();
    // `pictures` is still valid here because the cache keeps the materials; only its link to the
    // closed file's textures has been cleared.
    EXPECT_EQ(pictures.manager, nullptr);
    Bytes again_bytes(data);
    CKyrelFile again(&cache);
    ASSERT_EQ(again.OpenStream(&again_bytes.stream, true), kResultSuccess);
    EXPECT_EQ(&FirstLayerPictures(again), &pictures);
    EXPECT_EQ(pictures.manager, &again.GetTextures());
    EXPECT_EQ(pictures.GetCount(), 1);
}

TEST(CKyrelFile, TheShaderLibraryOutlivesTheFileForWhoeverHoldsIt) {
    Bytes bytes(EffectBuilder().Build());
    std::shared_ptr<CShaderLibrary> held;
    {
        CKyrelFile file;
        ASSERT_EQ(file.OpenStream(&bytes.stream, true), kResultSuccess);
        held = file.GetShaderLibrary();
        // The context shares ownership of the shader library but holds plain pointers to the
        // textures and materials checked below.
        const RecordLoadContext context = file.GetRecordLoadContext();
        EXPECT_EQ(context.shader_library, held);
        EXPECT_EQ(context.textures, &file.GetTextures());
        EXPECT_EQ(context.materials, file.GetMaterials());
        EXPECT_FALSE(context.static_atlas);
        // Opening again gives the file a library of its own; the old one stays with its holders.
        Bytes again(EffectBuilder().Build());
        ASSERT_EQ(file.OpenStream(&again.stream, true), kResultSuccess);
        // `held` keeps the old library alive, so its address cannot be reused and the comparison
        // is meaningful.
        EXPECT_NE(file.GetShaderLibrary(), held);
    }
    // The file and the context are both gone, which leaves this holder as the only one.
    EXPECT_EQ(held.use_count(), 1);
}

TEST(CRecordStream, KeepsItsOwnMarkAndNotesAShortRead) {
    const std::vector<uint8_t> data{1, 0, 0, 0, 2, 0};
    CKyrelStreamMemory source;
    source.Open(reinterpret_cast<const char*>(data.data()), static_cast<uint32_t>(data.size()), kStreamRead);
    // Starts at offset 4 of 6, leaving two bytes: the 16-bit read takes them as the value 2, and
    // the 32-bit read after it finds nothing left.
    CRecordStream record(source, 4);
    EXPECT_EQ(record.GetPosition(), 4u);
    uint16_t small = 0;
    record >> small;
    EXPECT_EQ(small, 2u);
    EXPECT_TRUE(record.IsWhole());
    uint32_t beyond = 0;
    record >> beyond;
    EXPECT_TRUE(record.RanShort());
    // A negative count is refused before any element is read, and the refusal marks the record as
    // damaged while its source stays unmarked.
    EXPECT_FALSE(record.CanHold(-1, 1));
    EXPECT_TRUE(record.IsDamaged());
    EXPECT_FALSE(source.IsDamaged());
    record.Close();
    // Closing the record leaves its source open; a closed memory stream would report a length of
    // 0.
    EXPECT_EQ(source.GetLength(), data.size());
}

}  // namespace
}  // namespace Quenvaro
