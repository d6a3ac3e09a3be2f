#pragma once

#include <cstdint>
#include <vector>

#include "foundation/kyrel_string.h"
#include "foundation/stream.h"
#include "foundation/vector.h"
#include "resources/checksum.h"

namespace Quenvaro {

/// The texture rectangle of one frame, kept beside the records of a picture list whose pictures travel
/// without their bytes.
struct CTextureFloat {
    CKyrelRectFloat coordinates;
    /// The frame's size in pixels; -1 when it is to be worked out from the coordinates and the picture size.
    int width = -1;
    int height = -1;

    void Serialize(CKyrelStream& stream);
    bool operator==(const CTextureFloat&) const = default;
};

/// A file carried inside an effect: the bytes of a picture or mesh file, the names it goes by, the frame it
/// stands for within its source picture, and the checksum that identifies the bytes.
class Filer {
public:
    /// The record version written, and held after every read or write.
    static constexpr uint32_t kCurrentVersion = 5;
    /// Stands in a record in place of the data size of the oldest form, which had no version.
    static constexpr uint32_t kRecordMarker = 0x95746712;
    /// The format word of a record that gives a frame but stores no format.
    static constexpr uint32_t kFramedFormat = 18;
    /// The format word of a record without frame geometry.
    static constexpr uint32_t kNoFormat = 0xFFFFFFFF;
    /// The frame covers part of its source picture, or all of it.
    static constexpr int kFramePart = 1;
    static constexpr int kFrameWhole = 2;
    /// Alpha starts at this, which counts as having an alpha channel.
    static constexpr int kDefaultAlpha = 2;
    /// The least a stored record can take: two empty names, the data size of the oldest form and a checksum.
    static constexpr uint64_t kSmallestRecordSize = 1 + 1 + 4 + 4 + 4 * (1 + CRC::kStoredSumCount);

    Filer() = default;
    Filer(const Filer& other);
    Filer& operator=(const Filer& other);
    virtual ~Filer() = default;

    /// Empties the names (the path stays), the geometry and the data; alpha keeps its value.
    virtual void Clear();
    virtual void Serialize(CKyrelStream& stream);

    /// Records are the same file when their checksums are equal; names play no part.
    bool operator==(const Filer& other) const { return checksum == other.checksum; }
    bool operator!=(const Filer& other) const { return !(*this == other); }

    /// Clears the record and, for a size of 1 or more, takes a copy of the bytes.
    void SetData(int size, const char* bytes);
    /// Adopts `bytes` as the data without copying and without clearing anything else.
    void SetDataIndirect(std::vector<unsigned char> bytes);
    /// Hands this record to `destination` without copying its bytes; this record is left cleared.
    void Move(Filer* destination);

    /// Editor functions. `Create` clears the record and loads the file at `file_path` with its checksum,
    /// `Change` loads it into the data only; both answer false for an empty or unreadable file.
    bool Create(const CKyrelString& file_path);
    bool Change(const CKyrelString& file_path);
    /// Writes the data to `folder` + file name and remembers that path; false when it cannot be written.
    bool ExtractFile(const CKyrelString& folder);
    /// Files carried in an effect are never deleted from disk.
    bool DeleteFile() { return false; }

    uint32_t GetDataSize() const { return static_cast<uint32_t>(data.size()); }

    uint32_t version = kCurrentVersion;
    /// The file's name without its folder.
    CKyrelString file_name;
    /// The name given to the host with the picture; the file name stands in when it is empty.
    CKyrelString name;
    CKyrelString third_name;
    /// The path given to the host with the picture.
    CKyrelString path;
    /// Where `ExtractFile` last wrote the data.
    CKyrelString extracted_path;
    std::vector<unsigned char> data;
    CRC checksum;
    /// Width and height of the source picture; -1 when the record gives no frame.
    CKyrelSize source_size{-1, -1};
    /// Left offset, top offset, width and height of the frame within the source picture.
    CKyrelRect frame{-1, -1, -1, -1};
    uint32_t format_word = kNoFormat;
    int frame_kind = kFrameWhole;
    /// Above 0 when the picture has an alpha channel.
    int alpha = kDefaultAlpha;

private:
    /// Takes the other's names, data and geometry; the extracted path is emptied.
    void CopyFields(const Filer& other);
    bool LoadData(const CKyrelString& file_path);
};

}  // namespace Quenvaro
