#pragma once

namespace Quenvaro {

class CParticleSystemLib;
class CParticlesLib;
struct LOD_VARIANT;

/// Gives the items the template code their level variants need (`ItemPartMakers`): own templates are
/// emitter templates, made and released by their reference count. Called once before any effect is read; the
/// material makers stay as they are.
void InstallTemplatePartMakers();

/// Gives `variant` a new own template whose emitter parameters are all switched off, with a particle type for
/// each of `source`'s, made by `AddParticlesToLevelTemplate` and carrying the source type's ID. Installs the
/// template makers first when they are missing, since the variant releases and copies its template by them.
void CreateLevelTemplate(LOD_VARIANT& variant, CParticleSystemLib& source);
/// Adds a particle type at `index` (-1 appends) to the variant's own template, its curves copies of `type`'s,
/// switched off; answers the new type, or null for a variant without an own template.
CParticlesLib* AddParticlesToLevelTemplate(LOD_VARIANT& variant, int index, CParticlesLib& type);

}  // namespace Quenvaro
