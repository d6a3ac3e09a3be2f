#pragma once

#include <vector>

#include "resources/record_list.h"

namespace Quenvaro {

/// A list of pictures: file records, and for lists that travel without picture bytes the texture rectangle of
/// each frame.
class CPictureListLib : public CListLib {
public:
    CPictureListLib() = default;
    CPictureListLib(const CPictureListLib& source) : CListLib() { *this = source; }
    /// Copies the records, or only the reference of a list that refers into a manager. Neither the ID of a
    /// list with records, nor the state, nor the manager is copied.
    CPictureListLib& operator=(const CPictureListLib& source);

    void Clear() override;
    void Serialize(CKyrelStream& stream) override;
    std::unique_ptr<Filer> CreateFiler(CListLib* owner) override;

    /// `Serialize`, and when reading a list of records without picture bytes, the frame rectangles behind it.
    void SerializeAPI(CKyrelStream& stream);
    const std::vector<CTextureFloat>& GetCoords() const { return frame_coordinates; }
    void GetSize(int& picture_width, int& picture_height);
    /// True when a picture of the resolved list has an alpha channel.
    bool IsAlpha();
    /// Keeps only what identifies the pictures (checksum, name, path) in records of this list's own and
    /// forgets the manager, so the list outlives the file it came from.
    void UnloadPicturesForAPI();

    /// One rectangle per record, for pictures whose bytes are not in the stream.
    std::vector<CTextureFloat> frame_coordinates;
    /// The size of the pictures in pixels; not stored, only copied.
    int width = 0;
    int height = 0;
};

class CPictureManager : public CManager {
public:
    std::unique_ptr<CListLib> CreateObject() override;

    CPictureListLib* GetPictureList(unsigned int id);
    /// The first managed list that holds the same pictures as `list`, or null.
    CPictureListLib* GetPictureList(CPictureListLib* list);
    /// The caller keeps `index` within the lists.
    CPictureListLib* GetPictureListByIndex(int index);
};

class CBackgroundManager : public CPictureManager {};
class CTexMeshManager : public CPictureManager {};

}  // namespace Quenvaro
