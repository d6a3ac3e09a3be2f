#pragma once

#include <array>
#include <cstdint>

namespace Quenvaro {

class CKyrelStream;

// Small records of the common item block. The authoring tool gives their values meaning; the library stores
// them, so they are named by their place in the record.

/// The backdrop an authoring tool draws behind an item.
class CBackgroundRectangle {
public:
    /// Stands in the place of the first int in records that carry the first colour and the second flag.
    static constexpr int32_t kRecordMarker = 0x1B4DA8;
    static constexpr int kDefaultSide = 20;
    static constexpr uint32_t kDefaultSecondColour = 0xFF666666;
    static constexpr uint32_t kDefaultThirdColour = 0xFF333333;

    CBackgroundRectangle() = default;
    virtual ~CBackgroundRectangle() = default;

    /// Every default but the first colour.
    void ClearValues();
    void Serialize(CKyrelStream& stream);

    uint32_t first_colour = 0;
    bool first_flag = false;
    int first_int = kDefaultSide;
    int second_int = kDefaultSide;
    bool second_flag = true;
    uint32_t second_colour = kDefaultSecondColour;
    uint32_t third_colour = kDefaultThirdColour;
};

/// Settings of an item's emitter tail, stored with the item and used by the emitter's tail.
struct TailEmitterConfig {
    static constexpr std::array<int, 6> kDefaultInts{-200, 0, 0, 200, 0, 0};

    /// Every default but the version.
    void Clear();
    /// All fields in order; the version is 0 afterwards.
    void Serialize(CKyrelStream& stream);

    int version = 0;
    bool first_flag = true;
    float value = 3.0f;
    std::array<int, 6> ints = kDefaultInts;
    bool last_flag = true;
};

/// How an authoring tool shows an item's timeline.
struct TL_CONF {
    static constexpr int kDefaultSecond = 144;

    /// The three ints in order; the version is 0 afterwards.
    void Serialize(CKyrelStream& stream);

    int version = 0;
    int second = kDefaultSecond;
    int third = 0;
};

}  // namespace Quenvaro
