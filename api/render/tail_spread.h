#pragma once

namespace Quenvaro {

/// Lets emitters moved with a tail spread the particles they had along the way
/// (`CKyrelEmitter::tail_hooks`); idempotent.
void InstallTailSpreading();

}  // namespace Quenvaro
