/*
 * Stores, copies and refills the area tree from which a model shape draws its births. The base
 * Serialize must run first, because the version_ it reads decides whether a tree flag follows in
 * the record. A loaded shape ends with a tree, if only an empty one.
 */
#include "shapes/model_shape.h"

namespace Quenvaro {

CEmiterTypeModelLib::CEmiterTypeModelLib(CEmiterLib* owner) : CEmiterTypeLib(owner, kCurrentVersion) {
    is_3d_ = true;
}

// The tree is duplicated, so ChangeModel on a copy leaves the source untouched.
CEmiterTypeModelLib::CEmiterTypeModelLib(const CEmiterTypeModelLib& other)
    : CEmiterTypeLib(other),
      model(other.model),
      sampler_(other.sampler_ ? std::make_unique<EmiterModelSupportLib>(*other.sampler_) : nullptr) {}

void CEmiterTypeModelLib::Serialize(CKyrelStream& stream, bool keep) {
    CEmiterTypeLib::Serialize(stream, keep);
    if (stream.IsStoring()) {
        // The shape keeps no model file, so none is written; the tree is all a birth needs.
        bool model_present = false;
        bool tree_present = sampler_ != nullptr;
        stream << model_present << tree_present;
        if (tree_present) {
            sampler_->Serialize(stream);
        }
        return;
    }

    model.Clear();
    sampler_.reset();
    if (version_ != 0) {
        bool model_present = false;
        stream >> model_present;
        if (model_present) {
            model.Serialize(stream);
        }
        bool tree_present = false;
        stream >> tree_present;
        if (tree_present) {
            sampler_ = std::make_unique<EmiterModelSupportLib>();
            sampler_->Serialize(stream);
        }
    } else {
        // The first records held the model's file and no tree.
        model.Serialize(stream);
    }
    if (!sampler_) {
        sampler_ = std::make_unique<EmiterModelSupportLib>();
    }
    model.Clear();
    // Storing writes the flagged layout whatever was read; a version left at 0 would make the next
    // load take those flags for a model.
    version_ = kCurrentVersion;
}

void CEmiterTypeModelLib::ChangeModel(std::span<const MTriangle> triangles) {
    if (!sampler_) {
        sampler_ = std::make_unique<EmiterModelSupportLib>();
    }
    sampler_->CreateSort(triangles);
}

}  // namespace Quenvaro
