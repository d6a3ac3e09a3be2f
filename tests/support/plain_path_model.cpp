#include "support/plain_path_model.h"

#include <cmath>

#include "foundation/fast_trig.h"
#include "foundation/random.h"

namespace Quenvaro::testing {

namespace {

constexpr double kPiDouble = 3.141592653589793;
constexpr float kDegreesToRadians = static_cast<float>(kPiDouble / 180.0);
constexpr double kQuarterTurn = 1.5707963267948966;
/// A point shape's sizes are offsets above this centre.
constexpr float kPointCentre = 1500.0f;
/// Degrees added to a drawn direction to make the heading.
constexpr float kDirectionOffset = 90.0f;
/// Two moves below this squared length do not move a particle at all.
constexpr float kSmallestMove = 0.01f;
/// Alpha of a fully visible particle, per cent of visibility to a byte.
constexpr float kPercentToByte = 2.55f;

/// The straight line through (0, from) and (100, to), sampled as the curves are: in double, rounded to float.
float LineAt(float x, float from, float to) {
    if (x >= 100.0f) {
        return to;
    }
    return static_cast<float>(from + (x - 0.0) / 100.0 * (to - from));
}

/// A per-life table of the line from `from` to `to` (the stored y values), each sample turned into its value
/// by `correct`: N samples from 0 to 100 per cent and the last one repeated.
template <class Correct>
std::vector<float> LifeTable(int points, float from, float to, Correct correct) {
    std::vector<float> table(static_cast<size_t>(points) + 1);
    const float step = 100.0f / (static_cast<float>(points) - 1.0f);
    for (int k = 0; k < points; ++k) {
        table[static_cast<size_t>(k)] = correct(LineAt(static_cast<float>(k) * step, from, to));
    }
    table[static_cast<size_t>(points)] = table[static_cast<size_t>(points) - 1];
    return table;
}

/// One colour channel over the life: a straight line in whole steps that never passes the end value.
std::vector<uint8_t> ChannelTable(int points, uint8_t from, uint8_t to) {
    std::vector<uint8_t> table(static_cast<size_t>(points) + 1, to);
    const float step = 100.0f / (static_cast<float>(points) - 1.0f);
    const float rate = static_cast<float>(static_cast<int>(to) - static_cast<int>(from)) / 100.0f;
    for (int k = 0; k < points; ++k) {
        const float x = static_cast<float>(k) * step;
        if (x >= 100.0f) {
            break;  // the rest keeps the end value
        }
        int value = static_cast<int>(static_cast<float>(from) + x * rate) & 0xFF;
        if (from > to ? value < to : value > to) {
            value = to;
        }
        table[static_cast<size_t>(k)] = static_cast<uint8_t>(value);
    }
    table[static_cast<size_t>(points)] = table[static_cast<size_t>(points) - 1];
    return table;
}

}  // namespace

PlainPathModel::PlainPathModel(const PlainFountain& fountain) : settings_(fountain) {
    const int points = settings_.life_points;
    size_table_ = LifeTable(points, 100.0f, settings_.size_end_percent, [](float y) { return y * 0.01f; });
    // A coefficient curve stores 1600 for a factor of 0.
    weight_table_ = LifeTable(points, 1600.0f, 1600.0f + settings_.weight_end_factor * 100.0f,
                              [](float y) { return (y - 1600.0f) * 0.01f; });
    grey_table_ = ChannelTable(points, settings_.grey_birth, settings_.grey_death);
}

float PlainPathModel::Draw(float low, float high) {
    return low == high ? low : GetRndFloat(low, high);
}

void PlainPathModel::Restart() {
    particles_.clear();
    time_ = 0.0;
    percent_ = 0.0;
    creation_position_ = 0.0;
    creation_remainder_ = 0.0f;
}

void PlainPathModel::Update(double milliseconds) {
    double step = 0.0;
    if (restart_pending_) {
        restart_pending_ = false;
        Restart();
        SetRndIndex(settings_.seed);
        random_state_ = settings_.seed;
    } else {
        step = milliseconds;
        random_state_ += 1;
    }
    SetRndIndex(random_state_);

    time_ += step;
    percent_ += step * 100.0 / settings_.duration_ms;
    const float seconds = static_cast<float>(step / 1000.0);
    const auto ms = static_cast<uint32_t>(step);

    const double first_tick = creation_position_;
    const bool release = percent_ >= first_tick;
    std::vector<Particle> survivors;
    survivors.reserve(particles_.size());
    for (Particle& particle : particles_) {
        if (Step(particle, ms, seconds, release)) {
            survivors.push_back(particle);
        }
    }
    particles_ = std::move(survivors);

    if (percent_ <= 100.0) {
        const double tick = 100000.0 / settings_.ticks_per_second / settings_.duration_ms;
        double position = first_tick;
        while (position <= percent_) {
            const float number = Draw(settings_.number_low, settings_.number_high);
            const float carry = (number - std::trunc(number)) + creation_remainder_;
            const int count = static_cast<int>(number) + static_cast<int>(carry);
            creation_remainder_ = carry - std::trunc(carry);
            if (count != 0) {
                Create(count);
            }
            position += tick;
        }
        creation_position_ = position;
    }
    random_state_ = GetRndIndex();
}

void PlainPathModel::Create(int count) {
    for (int i = 0; i < count; ++i) {
        Particle particle;
        // Birth: life, size, speed, weight and spin, in this order.
        const float life_seconds = Draw(settings_.life_low, settings_.life_high);
        auto life = static_cast<uint32_t>(static_cast<int>(life_seconds * 1000.0));
        life = life == 0 ? 1 : life;
        particle.life_left = life;
        particle.total_life = life;
        const float size = Draw(settings_.size_low, settings_.size_high) * 1.0f;
        particle.base_size = size;
        particle.size = size_table_[0] * size;
        particle.size_factor = size_table_[0] / size_table_[0];
        particle.speed = Draw(settings_.velocity_low, settings_.velocity_high) * 1.0f;
        particle.weight = Draw(settings_.weight, settings_.weight);
        particle.spin = Draw(settings_.spin_low, settings_.spin_high);

        // The birth loop: a position angle, and a direction. A point births outward, along the position
        // angle; a circle that is neither inside nor outside draws the direction on its own.
        const float angle = GetRndFloat(settings_.direction_low, settings_.direction_high);
        const float direction =
            (settings_.circle ? GetRndFloat(settings_.direction_low, settings_.direction_high) : angle) +
            kDirectionOffset;
        const float position_angle = angle * kDegreesToRadians;
        if (settings_.circle) {
            // The radius leans outward by the number born in the call.
            const float spread = GetRndFloat(0.0f, static_cast<float>(count));
            const auto lean = static_cast<float>(static_cast<double>(settings_.radius_outer) * spread / count);
            float inner = settings_.radius_inner;
            if (settings_.radius_outer - settings_.radius_inner > lean) {
                inner = settings_.radius_outer - lean;
            }
            const float radius = GetRndFloat(inner, settings_.radius_outer);
            const auto turned = static_cast<float>(position_angle + kQuarterTurn);
            particle.x = sinf_fast(turned) * radius;
            particle.y = cosf_fast(turned) * radius;
        } else {
            particle.x = kPointCentre - kPointCentre;
            particle.y = kPointCentre - kPointCentre;
        }
        particle.heading = static_cast<float>(direction * kPiDouble) / 180.0f;
        // Drawn in 3-D: y points up.
        particle.y = -particle.y;

        // Alignment: the start angle.
        particle.angle = Draw(settings_.start_angle_low, settings_.start_angle_high) + 0.0f;
        particles_.push_back(particle);
    }
}

bool PlainPathModel::Step(Particle& particle, uint32_t ms, float seconds, bool release) const {
    if (particle.life_left <= ms) {
        return false;
    }
    particle.life_left -= ms;
    if (particle.held) {
        particle.held = !release;
        return true;
    }
    const auto lived = static_cast<float>(particle.life_left * -100.0 / particle.total_life);
    const float percent = 100.0f + lived;
    const int point = static_cast<int>(static_cast<float>(settings_.life_points) * 0.01f * percent);
    const size_t entry = static_cast<size_t>(point) % (static_cast<size_t>(settings_.life_points) + 1);

    // Motion: along the heading (y up in 3-D), then the weight pulls down.
    const float length = particle.speed * seconds;
    float move_x = sinf_fast(particle.heading) * length;
    float move_y = -(cosf_fast(particle.heading) * length);
    const float pull = -(particle.weight * weight_table_[entry] * seconds);
    move_y += pull;
    if (move_x * move_x + move_y * move_y < kSmallestMove) {
        move_x = 0.0f;
        move_y = 0.0f;
    }
    particle.x += move_x;
    particle.y += move_y;

    const float spin = particle.spin * seconds;
    if (spin != 0.0f) {
        particle.angle += spin;
        while (particle.angle > 360.0f) {
            particle.angle -= 360.0f;
        }
        while (particle.angle < 0.0f) {
            particle.angle += 360.0f;
        }
    }
    const float scale = size_table_[entry];
    particle.size = particle.base_size * scale;
    particle.size_factor = scale == 0.0f ? 0.0f : scale / scale;
    return true;
}

uint32_t PlainPathModel::ColourOf(const Particle& particle) const {
    const double lived = 100.0 - particle.life_left * 100.0 / particle.total_life;
    const auto at = static_cast<float>(lived);
    const float wrapped = at * 1.0f - 100.0f * static_cast<float>(static_cast<int>(at * 1.0f * 0.01f));
    const int entry = static_cast<int>(static_cast<float>(settings_.life_points) * wrapped * 0.01f);
    const uint32_t grey = grey_table_[static_cast<size_t>(entry)];
    const int alpha = static_cast<int>(1.0f * 100.0f * 1.0f * 1.0f * kPercentToByte);
    const uint32_t channels = grey << 16 | grey << 8 | grey;
    return alpha < 256 ? channels | static_cast<uint32_t>(alpha) << 24 : channels | 0xFF000000u;
}

std::vector<ModelParticle> PlainPathModel::Particles() const {
    std::vector<ModelParticle> out;
    out.reserve(particles_.size());
    for (const Particle& particle : particles_) {
        out.push_back(
            {particle.x, particle.y, 0.0f, particle.size, particle.size_factor, particle.angle, ColourOf(particle)});
    }
    return out;
}

}  // namespace Quenvaro::testing
