#pragma once

namespace Quenvaro {

/// Gives the items the material code their model materials need; called once before any effect is read.
/// The items' template makers stay as they are.
void InstallMaterialPartMakers();

}  // namespace Quenvaro
