#pragma once

#include <memory>
#include <vector>

namespace Quenvaro {

class CPictureListLib;
class Filer;

/// Gives `list` the picture records `fresh`, as a particle type's texture block does at every load. Emitters
/// loaded earlier may hold texture records that point into the records the list has now, so those are never
/// destroyed here: when the fresh records are the same pictures under the same names, the list keeps its own
/// and the fresh ones go; otherwise the list takes the fresh ones and its old records are kept until
/// `ReleaseRetiredPictureRecords`.
void ReplacePictureRecords(CPictureListLib& list, std::vector<std::unique_ptr<Filer>> fresh);

/// Destroys the records kept by `ReplacePictureRecords`; only safe once no emitter is left.
void ReleaseRetiredPictureRecords();
/// How many records are kept.
int GetRetiredPictureRecordCount();

}  // namespace Quenvaro
