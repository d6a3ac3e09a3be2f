// Library-wide exports: the version, teardown, the axis convention and text conversion.

#include <kyrel/kyrel.h>

#include "bridge/api_data.h"
#include "bridge/export_guard.h"
#include "effect/retired_pictures.h"
#include "foundation/result_codes.h"
#include "foundation/utf.h"

using namespace Quenvaro;

namespace {

constexpr char kVersionText[] =
    "Kyrel Particles API "
    "3D "
    "3.34";

/// The library axis (0 x, 1 y, 2 z) that each host axis becomes under a convention.
std::array<int, 3> AxisTargets(int convention) {
    constexpr KYREL_POSITION kUnitAxes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    std::array<int, 3> targets{};
    for (int axis = 0; axis < 3; ++axis) {
        KYREL_POSITION converted = kUnitAxes[axis];
        function_correct_axis[static_cast<size_t>(convention)](&converted);
        targets[static_cast<size_t>(axis)] = converted.x != 0 ? 0 : converted.y != 0 ? 1 : 2;
    }
    return targets;
}

template <class Unit>
size_t CountWithTerminator(const Unit* text) {
    size_t count = 0;
    while (text[count] != 0) {
        ++count;
    }
    return count + 1;
}

/// Converts a whole zero-terminated text, terminator included, into the context's buffer of the target width,
/// made to hold `units_per_source_unit` units per source unit; null when the text does not convert cleanly.
template <class Source, class Target, class Convert>
Target* ConvertText(const Source* text, ConversionBuffer<Target>& buffer, size_t units_per_source_unit,
                    Convert convert) {
    if (text == nullptr) {
        return nullptr;
    }
    const size_t count = CountWithTerminator(text);
    const size_t capacity = count * units_per_source_unit;
    Target* start = buffer.Reserve(capacity);
    Target* target = start;
    const Source* source = text;
    const int result = convert(source, text + count, target, start + capacity, kUtfLenient);
    return result == kUtfConversionOk ? start : nullptr;
}

Context& GetConversionContext() {
    return *GetApiData().GetContext();
}

}  // namespace

extern "C" {

KYREL_API const char* Kyrel_GetVersion(void) {
    return kVersionText;
}

KYREL_API void Kyrel_DestroyAll(void) {
    Guarded([] {
        CAPIData& data = GetApiData();
        data.GetBridgeStream()->CloseAllStreams();
        data.GetBridgeEmitter()->Clear();
        data.GetBridgeFile()->CloseAllFiles();
        data.Clear();
        // No emitter is left to point into the picture records that later loads replaced.
        ReleaseRetiredPictureRecords();
    });
}

KYREL_API int Kyrel_SetAxis(int convention) {
    return Guarded(kResultError, [&] {
        CAPIData& data = GetApiData();
        if (convention < 0 || convention >= kAxisConventionCount) {
            return kResultError;
        }
        AxisState& axis = data.GetAxis();
        axis.index = convention;
        axis.back = data.GetInverseAxis(convention);
        axis.to_axis = AxisTargets(axis.index);
        axis.to_axis_back = AxisTargets(axis.back);
        // Events leave the simulation in the host's axes, so the work context converts by the same pair.
        data.GetContext()->axis = axis.index;
        data.GetContext()->inverse_axis = axis.back;
        return kResultSuccess;
    });
}

KYREL_API int Kyrel_GetAxis(void) {
    return Guarded(0, [] { return GetApiData().GetAxis().index; });
}

KYREL_API uint16_t* Kyrel_UTF8to16(const char* source) {
    return Guarded(static_cast<uint16_t*>(nullptr), [&] {
        return ConvertText<UTF8, UTF16>(reinterpret_cast<const UTF8*>(source), GetConversionContext().utf16, 1,
                                        ConvertUTF8toUTF16);
    });
}

KYREL_API uint32_t* Kyrel_UTF8to32(const char* source) {
    return Guarded(static_cast<uint32_t*>(nullptr), [&] {
        return ConvertText<UTF8, UTF32>(reinterpret_cast<const UTF8*>(source), GetConversionContext().utf32, 1,
                                        ConvertUTF8toUTF32);
    });
}

KYREL_API const char* Kyrel_UTF16to8(uint16_t* source) {
    return Guarded(static_cast<const char*>(nullptr), [&] {
        return reinterpret_cast<const char*>(
            ConvertText<UTF16, UTF8>(source, GetConversionContext().utf8, 5, ConvertUTF16toUTF8));
    });
}

KYREL_API uint32_t* Kyrel_UTF16to32(uint16_t* source) {
    return Guarded(static_cast<uint32_t*>(nullptr), [&] {
        return ConvertText<UTF16, UTF32>(source, GetConversionContext().utf32, 1, ConvertUTF16toUTF32);
    });
}

KYREL_API const char* Kyrel_UTF32to8(uint32_t* source) {
    return Guarded(static_cast<const char*>(nullptr), [&] {
        return reinterpret_cast<const char*>(
            ConvertText<UTF32, UTF8>(source, GetConversionContext().utf8, 5, ConvertUTF32toUTF8));
    });
}

KYREL_API uint16_t* Kyrel_UTF32to16(uint32_t* source) {
    return Guarded(static_cast<uint16_t*>(nullptr), [&] {
        return ConvertText<UTF32, UTF16>(source, GetConversionContext().utf16, 3, ConvertUTF32toUTF16);
    });
}

}  // extern "C"
