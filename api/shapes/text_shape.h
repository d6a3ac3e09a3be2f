#pragma once

#include "shapes/image_shape.h"

namespace Quenvaro {

/// Births on the density map of a rendered text. The library renders no text: the text and its font travel
/// with the shape for the authoring tool, and the map comes with the record. A text shape has no colours.
class CEmiterTypeFontLib final : public CEmiterTypeImageLib {
public:
    static constexpr uint32_t kCurrentVersion = 2;
    static constexpr int kDefaultFontSize = 50;

    /// Starts without a map.
    explicit CEmiterTypeFontLib(CEmiterLib* owner) : CEmiterTypeImageLib(owner, kCurrentVersion, false) {}

    unsigned int GetID() const override { return kTextShape; }
    CKyrelString GetName() const override { return "Text"; }
    /// The picture record travels whatever `keep` says.
    void Serialize(CKyrelStream& stream, bool keep) override;
    std::unique_ptr<CEmiterTypeLib> Clone(CEmiterLib* owner) const override { return CloneAs(*this, owner); }

    bool text_flag = false;
    CKyrelString text;
    CKyrelString font_name = "Arial";
    int font_size = kDefaultFontSize;
    bool first_font_flag = false;
    bool second_font_flag = false;
};

}  // namespace Quenvaro
