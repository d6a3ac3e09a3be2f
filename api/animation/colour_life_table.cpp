/*
 * Compiles a colour curve over the life of a particle into byte tables and reads blended colours
 * back from them. Compilation takes the owner's points, converts the HSV bits held in each y to
 * three channels and interpolates those channels, not the HSV, at even steps from 0 to 100. Fewer
 * than two points give one constant colour instead of a table. GetYColor looks up an entry and
 * mixes in the particle's colour and then the user's tint, while GetPlainRead exposes the packed
 * table for reading without either.
 */
#include "animation/colour_life_table.h"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

#include "foundation/colour.h"
#include "foundation/numeric.h"

namespace Quenvaro {

namespace {

constexpr unsigned int kChannelMask = 0xFF;
// HSV bits of white: no saturation, full value.
constexpr unsigned int kWhiteHsv = 0xFF00;

struct Channels {
    std::array<int, 3> value{};
};

// The arguments must each fit a byte, or one channel would carry into the next. Channels 1, 2, 3
// add 65536 + 512 + 3 to the opaque base.
unsigned int Pack(unsigned int first, unsigned int second, unsigned int third) {
    return CCompilatorArrayColor::kOpaque + first * 65536u + second * 256u + third;
}

Channels ChannelsOf(const CPset& point) {
    unsigned int first = 0;
    unsigned int second = 0;
    unsigned int third = 0;
    // The float is only a container: its bit pattern is the HSV value, so it must be reinterpreted
    // and not converted as a number.
    HSVtoRGB3D(std::bit_cast<unsigned int>(point.point.y), first, second, third);
    return {{static_cast<int>(first), static_cast<int>(second), static_cast<int>(third)}};
}

// Channel change per per cent of life between two points; points at the same x change at once.
std::array<float, 3> RatesBetween(const Channels& a, const Channels& b, float ax, float bx) {
    const float distance = bx - ax;
    std::array<float, 3> rates{};
    if (distance == 0.0f) {
        return rates;
    }
    // Rates are signed: a channel going from 200 to 100 over a distance of 50 changes by -2 per
    // unit of x.
    for (int c = 0; c < 3; ++c) {
        rates[c] = static_cast<float>(b.value[c] - a.value[c]) / distance;
    }
    return rates;
}

// A blended channel, kept to a byte: a tint strength beyond 0..1 would otherwise spill into the next channel.
unsigned int ClampChannel(double value) {
    return static_cast<unsigned int>(std::clamp(TruncateToInt(value), 0, static_cast<int>(kChannelMask)));
}

}  // namespace

void CCompilatorArrayColor::Clear() {
    CCompilator::Clear();
    constant_first_ = 0;
    constant_second_ = 0;
    constant_third_ = 0;
    constant_colour_ = 0;
    first_.clear();
    second_.clear();
    third_.clear();
    colours_.clear();
}

void CCompilatorArrayColor::ToColor(float hsv, unsigned char& first, unsigned char& second, unsigned char& third,
                                    unsigned int& colour) {
    unsigned int a = 0;
    unsigned int b = 0;
    unsigned int c = 0;
    HSVtoRGB3D(std::bit_cast<unsigned int>(hsv), a, b, c);
    first = static_cast<unsigned char>(a);
    second = static_cast<unsigned char>(b);
    third = static_cast<unsigned char>(c);
    colour = Pack(first, second, third);
}

void CCompilatorArrayColor::Compilation() {
    Clear();
    ResetValues();
    // The old table is already gone here, so without an owner the result is empty rather than out
    // of date.
    if (owner_ == nullptr) {
        return;
    }
    const std::span<const CPset> points = std::as_const(*owner_).GetPoints();
    const int n = static_cast<int>(points.size());
    if (n < 2) {
        if (n == 1) {
            constant_value_ = points[0].point.y;
        } else {
            constant_value_ = std::bit_cast<float>(kWhiteHsv);
        }
        ToColor(constant_value_, constant_first_, constant_second_, constant_third_, constant_colour_);
        owner_->MarkCompiled();
        Fold(1.0f);
        return;
    }

    constant_ = false;
    // A colour table always has an entry for birth and one for the end of the life.
    const int count =
        std::max(1, particles_ == nullptr ? LifeTableSource::kDefaultSampleCount : particles_->sample_count);
    const size_t entries = static_cast<size_t>(count) + 1;
    first_.resize(entries);
    second_.resize(entries);
    third_.resize(entries);
    colours_.resize(entries);
    std::array<std::vector<uint8_t>*, 3> tables = {&first_, &second_, &third_};

    const CPset* a = &points[0];
    const CPset* b = &points[1];
    int next = 2;
    Channels ca = ChannelsOf(*a);
    Channels cb = ChannelsOf(*b);
    std::array<float, 3> rates = RatesBetween(ca, cb, a->point.x, b->point.x);
    // There is one step fewer than samples, so the last sample falls on 100: 101 samples give a
    // step of 1. A single sample has no step, and the test avoids dividing by zero.
    const float step = count > 1 ? 100.0f / (static_cast<float>(count) - 1.0f) : 0.0f;

    for (int k = 0; k < count; ++k) {
        const float x = static_cast<float>(k) * step;
        if (x >= b->point.x) {
            // Past the last point no pair is left to interpolate, so the remaining entries all
            // take that point's colour.
            if (next >= n) {
                for (int rest = k; rest < count; ++rest) {
                    for (int c = 0; c < 3; ++c) {
                        (*tables[c])[rest] = static_cast<uint8_t>(cb.value[c]);
                    }
                    colours_[rest] = Pack(cb.value[0], cb.value[1], cb.value[2]);
                }
                break;
            }
            a = b;
            b = &points[next];
            ++next;
            ca = cb;
            cb = ChannelsOf(*b);
            rates = RatesBetween(ca, cb, a->point.x, b->point.x);
        }
        for (int c = 0; c < 3; ++c) {
            const float moved = static_cast<float>(ca.value[c]) + (x - a->point.x) * rates[c];
            int value = TruncateToInt(moved) & static_cast<int>(kChannelMask);
            // Which side is limited depends on the direction: a channel falling from 200 to 100
            // may not go below 100, and a rising one may not pass its target.
            if (ca.value[c] > cb.value[c]) {
                value = std::max(value, cb.value[c]);
            } else {
                value = std::min(value, cb.value[c]);
            }
            (*tables[c])[k] = static_cast<uint8_t>(value);
        }
        colours_[k] = Pack(first_[k], second_[k], third_[k]);
    }
    // The extra entry repeats the last sample. Readers take the table size less one as their last
    // index, so that index is count and must hold a colour.
    first_[count] = first_[count - 1];
    second_[count] = second_[count - 1];
    third_[count] = third_[count - 1];
    colours_[count] = colours_[count - 1];
    owner_->MarkCompiled();
    Fold(1.0f);
}

// The returned pointer refers to this object's own table and holds only until the next
// Compilation() or Clear(). A constant or empty table leaves colours unset here, and the reader
// has constant to use.
CCompilatorArrayColor::PLAIN_READ CCompilatorArrayColor::GetPlainRead(const LifeTableSource* type) const {
    PLAIN_READ read;
    read.repeat = type == nullptr ? 1.0f : type->colour_repeat;
    // Each packed colour is the pack of its three channel bytes, so one read stands for three.
    if (!constant_ && !colours_.empty()) {
        read.colours = colours_.data();
        read.last = static_cast<int>(colours_.size()) - 1;
    }
    read.constant = Pack(constant_first_, constant_second_, constant_third_);
    return read;
}

unsigned int CCompilatorArrayColor::GetYColor(float percent, unsigned int particleColour, const LifeTableSource* type,
                                              const UserTint& tint) const {
    unsigned int first = constant_first_;
    unsigned int second = constant_second_;
    unsigned int third = constant_third_;
    if (!constant_ && !colours_.empty()) {
        const float repeat = type == nullptr ? 1.0f : type->colour_repeat;
        const int index = EntryAt(percent, repeat, static_cast<int>(colours_.size()) - 1);
        first = first_[index];
        second = second_[index];
        third = third_[index];
    }
    // The low byte of the particle colour is its weight, and the channels sit in the three bytes
    // above it. A weight of 51 is 0.2, so channel 200 over a table value of 100 gives 40 + 80 =
    // 120; 255 replaces the table colour.
    const double w = (particleColour & kChannelMask) / 255.0;
    if (w != 0.0) {
        first = ClampChannel(((particleColour >> 8) & kChannelMask) * w + first * (1.0 - w));
        second = ClampChannel(((particleColour >> 16) & kChannelMask) * w + second * (1.0 - w));
        third = ClampChannel(((particleColour >> 24) & kChannelMask) * w + third * (1.0 - w));
    }
    const float e = tint.strength;
    // The tint is laid over the result of the particle blend, so the order of the two steps
    // matters. Strength 2 with tint 200 over 100 gives 400 - 100 = 300, which is held at 255.
    if (e != 0.0f) {
        first = ClampChannel(static_cast<float>(tint.first) * e + static_cast<float>(first) * (1.0f - e));
        second = ClampChannel(static_cast<float>(tint.second) * e + static_cast<float>(second) * (1.0f - e));
        third = ClampChannel(static_cast<float>(tint.third) * e + static_cast<float>(third) * (1.0f - e));
    }
    return Pack(first, second, third);
}

}  // namespace Quenvaro
