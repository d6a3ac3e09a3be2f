// What closing and opening again a file does to the emitters loaded from it.

#include "bridge/file_emitters.h"

#include <gtest/gtest.h>
#include <kyrel/kyrel.h>

#include <cstring>
#include <string>

#include "bridge/api_data.h"
#include "effect/emitter_template.h"
#include "effect/particle_type.h"
#include "emitter/kyrel_emitter.h"
#include "support/effect_builder.h"

namespace Quenvaro {
namespace {

using testing::EffectBuilder;

/// The frame records of the first texture group of an emitter's first particle type.
KYREL_TEXTURE* FirstFrames(int handle) {
    CKyrelEmitter* emitter = GetApiData().GetBridgeEmitter()->GetEmitter(handle);
    return emitter->particle_system->GetParticles(0)->material.GetTexturePtr(0);
}

TEST(FileEmitters, FramesLetGoOfAClosedFileAndFindItsPicturesAgain) {
    Kyrel_DestroyAll();
    EffectBuilder builder;
    builder.FileId(111);
    const std::vector<uint8_t> bytes = builder.Build();
    const int file = Kyrel_OpenFileInMemory(bytes.data());
    ASSERT_GE(file, 1);
    const int fountain = Kyrel_LoadEmitter(file, "fountain");
    ASSERT_GE(fountain, 1);
    CKyrelEmitter* emitter = GetApiData().GetBridgeEmitter()->GetEmitter(fountain);
    KYREL_TEXTURE* frames = FirstFrames(fountain);
    ASSERT_NE(frames, nullptr);
    ASSERT_NE(frames->data, nullptr);
    const uint32_t length = frames->data_length;
    const std::vector<unsigned char> pixels(frames->data, frames->data + length);
    const uint32_t checksum = frames->checksum;
    EXPECT_EQ(emitter->file, GetApiData().GetBridgeFile()->GetFile(file));

    ASSERT_EQ(Kyrel_CloseFile(file), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(emitter->file, nullptr);
    EXPECT_EQ(frames->data, nullptr);
    EXPECT_EQ(frames->data_length, 0u);
    EXPECT_EQ(frames->checksum, checksum);
    EXPECT_TRUE(Kyrel_Update(fountain, 33.0));

    // A file with another ID leaves the frames as they are; the same ID gives the pixels back.
    EffectBuilder other;
    other.FileId(222);
    const std::vector<uint8_t> other_bytes = other.Build();
    ASSERT_GE(Kyrel_OpenFileInMemory(other_bytes.data()), 1);
    EXPECT_EQ(frames->data, nullptr);
    const int again = Kyrel_OpenFileInMemory(bytes.data());
    ASSERT_GE(again, 1);
    EXPECT_EQ(emitter->file, GetApiData().GetBridgeFile()->GetFile(again));
    ASSERT_NE(frames->data, nullptr);
    ASSERT_EQ(frames->data_length, length);
    EXPECT_EQ(std::memcmp(frames->data, pixels.data(), length), 0);
    Kyrel_DestroyAll();
}

}  // namespace
}  // namespace Quenvaro
