#pragma once

#include <memory>
#include <vector>

#include "foundation/kyrel_string.h"

namespace Quenvaro {

class CKyrelStream;

/// The blending modes a texture layer is drawn with, by the index a layer stores.
enum BlendingIndex : int {
    kBlendNormal = 0,
    kBlendAdd = 1,
    kBlendOpacity = 2,
    kBlendMask = 3,
};

inline constexpr int kBlendingCount = 4;

/// One blending mode.
struct BLEND_DATA {
    CKyrelString name;
    int number = 0;
    /// What the mode does; layers are grouped and drawn by it, and "Opacity" (2) writes depth.
    int mode = kBlendNormal;
    /// The mode mixes the picture into what lies behind it, so its frames are drawn after the opaque ones.
    bool blended = true;
    /// The mode relies on the picture's alpha; a layer whose pictures have none can be drawn opaque instead.
    bool uses_alpha = true;
};

/// The table of blending modes, built on first use.
class Blending {
public:
    static Blending& GetInstance();

    Blending();
    Blending(const Blending&) = delete;
    Blending& operator=(const Blending&) = delete;
    virtual ~Blending() = default;

    /// Replaces the entries by the four standard modes.
    void CreateStandardBlending();
    void Clear() { entries_.clear(); }

    int GetCount() const { return static_cast<int>(entries_.size()); }
    /// The entry at `index`; a stored index outside the table means "Normal", the first entry. An emptied table
    /// answers a new entry.
    const BLEND_DATA& Entry(int index) const;

private:
    std::vector<std::unique_ptr<BLEND_DATA>> entries_;
};

/// The texture addressing modes that generated sampler states name.
class Taddress {
public:
    static Taddress& GetInstance();

    Taddress();
    Taddress(const Taddress&) = delete;
    Taddress& operator=(const Taddress&) = delete;
    virtual ~Taddress() = default;

    /// The index of the first mode with `id`, or -1.
    int Find(int id) const;
    int GetCount() const { return static_cast<int>(ids_.size()); }
    int GetId(int index) const { return ids_.at(static_cast<size_t>(index)); }
    const CKyrelString& GetName(int index) const { return names_.at(static_cast<size_t>(index)); }

private:
    std::vector<int> ids_;
    std::vector<CKyrelString> names_;
};

/// One texture filter.
struct FILTER_DATA {
    /// Two words kept with the filter in its record; nothing reads them.
    int first_word = 0;
    int second_word = 0;
    int id = 0;
    CKyrelString name;

    void Serialize(CKyrelStream& stream);
};

/// The texture filters that generated sampler states name.
class Tfilter {
public:
    static Tfilter& GetInstance();

    Tfilter();
    Tfilter(const Tfilter&) = delete;
    Tfilter& operator=(const Tfilter&) = delete;
    virtual ~Tfilter() = default;

    /// The index of the first filter with `id`, or -1.
    int Find(int id) const;
    int GetCount() const { return static_cast<int>(entries_.size()); }
    const FILTER_DATA& Entry(int index) const { return entries_.at(static_cast<size_t>(index)); }

private:
    std::vector<FILTER_DATA> entries_;
};

}  // namespace Quenvaro
