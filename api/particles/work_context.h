#pragma once

#include <cstdint>
#include <vector>

namespace Quenvaro {

/// Result buffer of a text conversion: grown to what a conversion needs, never shrunk, so a result stays
/// valid until the next conversion of the same width.
template <class Unit>
class ConversionBuffer {
public:
    /// Makes room for `units` code units and answers the start.
    Unit* Reserve(size_t units) {
        if (units_.size() < units) {
            units_.assign(units, 0);
        }
        return units_.data();
    }
    Unit* data() { return units_.data(); }
    size_t capacity() const { return units_.size(); }

private:
    std::vector<Unit> units_;
};

/// The one work context of the library, shared by the simulation, render preparation and the interface.
/// Only one update, walk, preparation or conversion runs at a time.
class Context {
public:
    ConversionBuffer<unsigned char> utf8;
    ConversionBuffer<uint16_t> utf16;
    ConversionBuffer<uint32_t> utf32;
};

}  // namespace Quenvaro
