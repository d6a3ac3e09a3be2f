/*
 * Declares the compiled layout classes, one for each supported combination of attributes, and
 * names them. Callers work through MESH_COMPI: the attribute bits fix the id and the loops of an
 * instance at compile time. Its two Copy methods run as a pair for a particle, the first filling
 * the request's scratch and the second copying from it into the host's streams.
 */
#pragma once

#include "models/compiled_layout.h"

namespace Quenvaro {

/// A compiled layout that writes `kAttributes` (bits of `MeshLayoutAttribute`) besides positions. One template
/// gives all eighteen layouts: each instance compiles its own loops, so drawing a vertex calls nothing.
template <unsigned kAttributes>
class MeshCompiLayout final : public MESH_COMPI {
public:
    // The id is looked up from the attribute bits instead of being passed beside them, so the two
    // cannot disagree.
    static constexpr int kId = LayoutIdOf(kAttributes);
    // LayoutIdOf answers a negative number for a combination without a layout, so a wrong mask
    // fails when compiled instead of reporting a bad type at run time.
    static_assert(kId >= 0, "no layout writes this combination");

    int GetType() const override { return kId; }
    // A null request or one without scratch is ignored. Otherwise call this once for each
    // particle: besides transforming, it marks the UV results kept from the last particle as
    // stale.
    void CopyDataToTransformationArray(MESH_COPY_GPU* request) override;
    // Can be called again for the same particle, as for several passes, without repeating the step
    // above. It writes nothing when the scratch is too small or a position, normal, tangent or
    // colour stream the layout needs is null.
    void CopyDataFromTransformArrayToGPU(MESH_COPY_GPU* request) override;
};

using MESH_COMPI_VERTEX = MeshCompiLayout<kLayoutAttributes[kLayoutVertex]>;
using MESH_COMPI_VERTEX_COLOR = MeshCompiLayout<kLayoutAttributes[kLayoutVertexColor]>;
using MESH_COMPI_VERTEX_NORMAL = MeshCompiLayout<kLayoutAttributes[kLayoutVertexNormal]>;
using MESH_COMPI_VERTEX_NORMAL_COLOR = MeshCompiLayout<kLayoutAttributes[kLayoutVertexNormalColor]>;
using MESH_COMPI_VERTEX_NORMAL_TANGENT = MeshCompiLayout<kLayoutAttributes[kLayoutVertexNormalTangent]>;
using MESH_COMPI_VERTEX_NORMAL_TANGENT_COLOR = MeshCompiLayout<kLayoutAttributes[kLayoutVertexNormalTangentColor]>;
using MESH_COMPI_VERTEX_NORMAL_TANGENT_UV = MeshCompiLayout<kLayoutAttributes[kLayoutVertexNormalTangentUV]>;
using MESH_COMPI_VERTEX_NORMAL_TANGENT_UV_COLOR = MeshCompiLayout<kLayoutAttributes[kLayoutVertexNormalTangentUVColor]>;
using MESH_COMPI_VERTEX_UV = MeshCompiLayout<kLayoutAttributes[kLayoutVertexUV]>;
using MESH_COMPI_VERTEX_UV_COLOR = MeshCompiLayout<kLayoutAttributes[kLayoutVertexUVColor]>;
using MESH_COMPI_VERTEX_NORMAL_UV = MeshCompiLayout<kLayoutAttributes[kLayoutVertexNormalUV]>;
using MESH_COMPI_VERTEX_NORMAL_UV_COLOR = MeshCompiLayout<kLayoutAttributes[kLayoutVertexNormalUVColor]>;
using MESH_COMPI_VERTEX_COLORSET = MeshCompiLayout<kLayoutAttributes[kLayoutVertexColorSet]>;
using MESH_COMPI_VERTEX_NORMAL_TANGENT_UV_COLORSET =
    MeshCompiLayout<kLayoutAttributes[kLayoutVertexNormalTangentUVColorSet]>;
using MESH_COMPI_VERTEX_NORMAL_TANGENT_COLORSET =
    MeshCompiLayout<kLayoutAttributes[kLayoutVertexNormalTangentColorSet]>;
using MESH_COMPI_VERTEX_NORMAL_UV_COLORSET = MeshCompiLayout<kLayoutAttributes[kLayoutVertexNormalUVColorSet]>;
using MESH_COMPI_VERTEX_NORMAL_COLORSET = MeshCompiLayout<kLayoutAttributes[kLayoutVertexNormalColorSet]>;
using MESH_COMPI_VERTEX_UV_COLORSET = MeshCompiLayout<kLayoutAttributes[kLayoutVertexUVColorSet]>;

// The eighteen are compiled once, with the library.
extern template class MeshCompiLayout<kLayoutAttributes[kLayoutVertex]>;
// Each line stops other sources from instantiating the class themselves, so an entry without its
// matching definition in the source file fails to link where it is used.
extern template class MeshCompiLayout<kLayoutAttributes[kLayoutVertexColor]>;
extern template class MeshCompiLayout<kLayoutAttributes[kLayoutVertexNormal]>;
extern template class MeshCompiLayout<kLayoutAttributes[kLayoutVertexNormalColor]>;
extern template class MeshCompiLayout<kLayoutAttributes[kLayoutVertexNormalTangent]>;
extern template class MeshCompiLayout<kLayoutAttributes[kLayoutVertexNormalTangentColor]>;
extern template class MeshCompiLayout<kLayoutAttributes[kLayoutVertexNormalTangentUV]>;
extern template class MeshCompiLayout<kLayoutAttributes[kLayoutVertexNormalTangentUVColor]>;
extern template class MeshCompiLayout<kLayoutAttributes[kLayoutVertexUV]>;
extern template class MeshCompiLayout<kLayoutAttributes[kLayoutVertexUVColor]>;
extern template class MeshCompiLayout<kLayoutAttributes[kLayoutVertexNormalUV]>;
extern template class MeshCompiLayout<kLayoutAttributes[kLayoutVertexNormalUVColor]>;
extern template class MeshCompiLayout<kLayoutAttributes[kLayoutVertexColorSet]>;
extern template class MeshCompiLayout<kLayoutAttributes[kLayoutVertexNormalTangentUVColorSet]>;
extern template class MeshCompiLayout<kLayoutAttributes[kLayoutVertexNormalTangentColorSet]>;
extern template class MeshCompiLayout<kLayoutAttributes[kLayoutVertexNormalUVColorSet]>;
extern template class MeshCompiLayout<kLayoutAttributes[kLayoutVertexNormalColorSet]>;
extern template class MeshCompiLayout<kLayoutAttributes[kLayoutVertexUVColorSet]>;

}  // namespace Quenvaro
