#pragma once

// A small model of one plain fountain, written from the rules of the emitter clock, creation ticks, birth,
// the per-particle step and the motion model alone, and sharing no code with the library but its random
// generator and fast sine (both checked against their own closed forms). It follows one emitter with one
// particle type born on a point or circle shape, with the fewest settings that make a real fountain:
// velocity, weight (scaled over life), spin, start angle, size and grey level over life. Everything else is
// at the value that switches it off: no interpolation, no created copies handed out, no motion randomness,
// no angular velocity, no parents, no tint, an emitter at rest at the origin.
//
// The model keeps the particles as a set: a step draws nothing, so neither the order of the alive list nor
// the slots matter to their values, only to the order in which a walk reports them.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Quenvaro::testing {

/// The settings of the fountain, in the units its curves store them.
struct PlainFountain {
    uint32_t seed = 4711;
    uint32_t duration_ms = 20000;
    uint32_t ticks_per_second = 25;
    /// Particles per creation tick.
    float number_low = 1.5f;
    float number_high = 3.5f;
    /// Life in seconds.
    float life_low = 1.0f;
    float life_high = 2.0f;
    float size_low = 8.0f;
    float size_high = 12.0f;
    /// Units per second along the birth direction.
    float velocity_low = 150.0f;
    float velocity_high = 180.0f;
    /// Units per second downward, scaled over the life from 0 to `weight_end_factor`.
    float weight = 120.0f;
    float weight_end_factor = 2.0f;
    /// Degrees per second.
    float spin_low = 90.0f;
    float spin_high = 180.0f;
    float start_angle_low = 0.0f;
    float start_angle_high = 360.0f;
    /// Birth directions in degrees; 90 is added on the way to the heading.
    float direction_low = 60.0f;
    float direction_high = 120.0f;
    /// Size at the end of the life, in per cent of the size at birth.
    float size_end_percent = 50.0f;
    /// Grey level of the colour at birth and at death.
    uint8_t grey_birth = 255;
    uint8_t grey_death = 96;
    /// A circle shape between the two radii, else a point at the origin.
    bool circle = false;
    float radius_inner = 20.0f;
    float radius_outer = 40.0f;
    /// Entries of every per-life table.
    int life_points = 500;
};

/// What a walk reports of a particle.
struct ModelParticle {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float size = 0.0f;
    float size_factor = 0.0f;
    float angle = 0.0f;
    uint32_t colour = 0;
};

class PlainPathModel {
public:
    explicit PlainPathModel(const PlainFountain& fountain);

    /// One update of `milliseconds` of host time; the first one after the start is the restart, 0 ms long.
    void Update(double milliseconds);

    /// The live particles as a walk reports them, in no particular order.
    std::vector<ModelParticle> Particles() const;
    size_t Count() const { return particles_.size(); }

private:
    struct Particle {
        float x = 0.0f;
        float y = 0.0f;
        float size = 0.0f;
        float size_factor = 1.0f;
        float angle = 0.0f;
        uint32_t life_left = 0;
        uint32_t total_life = 0;
        float heading = 0.0f;
        float speed = 0.0f;
        float weight = 0.0f;
        float spin = 0.0f;
        float base_size = 0.0f;
        /// Held still until a step with the release flag: created copies are off.
        bool held = true;
    };

    void Restart();
    void Create(int count);
    /// Steps one particle; false when it died.
    bool Step(Particle& particle, uint32_t ms, float seconds, bool release) const;
    /// Draws from [low, high], or takes low without a draw when the two are equal.
    static float Draw(float low, float high);
    uint32_t ColourOf(const Particle& particle) const;

    PlainFountain settings_;
    std::vector<float> size_table_;
    std::vector<float> weight_table_;
    std::vector<uint8_t> grey_table_;

    bool restart_pending_ = true;
    uint32_t random_state_ = 0;
    double time_ = 0.0;
    double percent_ = 0.0;
    double creation_position_ = 0.0;
    float creation_remainder_ = 0.0f;
    std::vector<Particle> particles_;
};

}  // namespace Quenvaro::testing
