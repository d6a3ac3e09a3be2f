/*
 * Holds a file's bytes together with its names, checksum and picture frame, and moves them between
 * disk, memory and a versioned stream. Loading from disk replaces the bytes and computes the
 * checksum anew, while reading from a stream takes the stored checksum. Older stream records are
 * accepted by filling in the fields they lack, and storing writes the current version. Copying
 * duplicates the bytes, whereas moving hands them over and clears the source.
 */
#include "resources/file_record.h"

#include <cstdio>
#include <utility>

namespace Quenvaro {

namespace {

// The record versions at which fields joined the record.
constexpr uint32_t kVersionWithAllNames = 1;
constexpr uint32_t kVersionWithFrame = 2;
constexpr uint32_t kVersionWithFormatWord = 3;
constexpr uint32_t kVersionWithFrameKind = 4;
constexpr uint32_t kVersionWithAlpha = 5;

/// The source size of a record without frame geometry.
constexpr int kNoGeometry = -1;

/// The part of `file_path` after its last folder separator.
CKyrelString FileNameOf(const CKyrelString& file_path) {
    // Both kinds of slash count, and the last one wins: "a/b\c.png" gives start 4 and the name
    // "c.png". A path ending in a separator gives an empty name.
    int start = 0;
    for (int i = 0; i < file_path.length(); ++i) {
        if (file_path[i] == '/' || file_path[i] == '\\') {
            start = i + 1;
        }
    }
    return file_path.Mid(start, file_path.length() - start);
}

}  // namespace

void CTextureFloat::Serialize(CKyrelStream& stream) {
    coordinates.Serialize(stream);
    stream.Transfer(width, height);
}

Filer::Filer(const Filer& other) {
    Filer::Clear();
    CopyFields(other);
}

Filer& Filer::operator=(const Filer& other) {
    // Without this test, assigning a record to itself would clear the data before it could be
    // copied.
    if (this == &other) {
        return *this;
    }
    Clear();
    CopyFields(other);
    return *this;
}

void Filer::CopyFields(const Filer& other) {
    file_name = other.file_name;
    name = other.name;
    third_name = other.third_name;
    path = other.path;
    // The extracted path tells where this very record was written out, so a copy starts without
    // one.
    extracted_path = "";
    data = other.data;
    checksum = other.checksum;
    source_size = other.source_size;
    frame = other.frame;
    format_word = other.format_word;
    frame_kind = other.frame_kind;
    alpha = other.alpha;
}

// The path, checksum, alpha and version keep their values here; a caller that needs them fresh
// sets them itself.
void Filer::Clear() {
    file_name = "";
    name = "";
    third_name = "";
    extracted_path = "";
    source_size = {kNoGeometry, kNoGeometry};
    frame = {kNoGeometry, kNoGeometry, kNoGeometry, kNoGeometry};
    format_word = kNoFormat;
    frame_kind = kFrameWhole;
    data.clear();
    // Clearing alone keeps the capacity; this asks for the memory back as well.
    data.shrink_to_fit();
}

// The order of the transfers is the record's format, so storing and loading have to change
// together, and a new field needs a new version for the loader to test.
void Filer::Serialize(CKyrelStream& stream) {
    if (stream.IsStoring()) {
        version = kCurrentVersion;
        uint32_t marker = kRecordMarker;
        uint32_t size = GetDataSize();
        stream.Transfer(file_name, extracted_path, marker, version, name, third_name, path, size);
        if (size != 0) {
            stream.Write(data.data(), size);
        }
        stream.Transfer(source_size, frame, format_word, frame_kind, alpha);
        checksum.Serialize(stream);
        return;
    }

    Clear();
    uint32_t marker = 0;
    stream.Transfer(file_name, extracted_path, marker);
    uint32_t size = 0;
    if (marker != kRecordMarker) {
        // The oldest form: no version, and the word read is the data size.
        version = 0;
        // If the third word is 1200 and not the marker, the record is of version 0 and 1200 bytes
        // of data follow. Such a record has a single name, which serves as both.
        size = marker;
        name = file_name;
    } else {
        stream.Transfer(version, name);
        if (version >= kVersionWithAllNames) {
            stream.Transfer(third_name, path);
        } else {
            third_name = "";
            path = "";
        }
        stream.Transfer(size);
    }
    if (size != 0) {
        // The size comes from the stream, so it is checked before memory is set aside for it. On
        // failure the names already read stay, and the data stays empty.
        if (!stream.CanHold(size, 1)) {
            return;
        }
        data.resize(size);
        stream.Read(data.data(), size);
    }

    format_word = kNoFormat;
    // These defaults stand for records too old to hold the fields; the kind differs from the whole
    // frame that Clear sets.
    frame_kind = kFramePart;
    alpha = kDefaultAlpha;
    if (version >= kVersionWithFrame) {
        stream.Transfer(source_size, frame);
        const bool has_geometry = source_size.width != kNoGeometry;
        if (has_geometry) {
            format_word = kFramedFormat;
        }
        if (version >= kVersionWithFormatWord) {
            stream.Transfer(format_word);
        }
        if (version >= kVersionWithFrameKind) {
            stream.Transfer(frame_kind);
        } else if (has_geometry) {
            // Before the kind was stored it was told by whether the frame covers the whole picture; the frame
            // holds its width and height in its right and bottom fields.
            const bool whole = frame.right == source_size.width && frame.bottom == source_size.height;
            frame_kind = whole ? kFrameWhole : kFramePart;
        }
        if (version >= kVersionWithAlpha) {
            stream.Transfer(alpha);
        }
    }
    checksum.Serialize(stream);
    // The missing fields have been filled in by now, so the record in memory counts as a current
    // one.
    version = kCurrentVersion;
}

void Filer::SetData(int size, const char* bytes) {
    // Clearing comes first, so `bytes` must not point into this record's own data. The checksum is
    // not recomputed.
    Clear();
    if (size >= 1 && bytes != nullptr) {
        data.assign(bytes, bytes + size);
    }
}

void Filer::SetDataIndirect(std::vector<unsigned char> bytes) {
    data = std::move(bytes);
}

void Filer::Move(Filer* destination) {
    if (destination == nullptr || destination == this) {
        return;
    }
    // The bytes are taken out before the assignment, which copies fields and would otherwise
    // duplicate them all.
    std::vector<unsigned char> bytes = std::move(data);
    data.clear();
    *destination = *this;
    destination->data = std::move(bytes);
    Clear();
}

bool Filer::LoadData(const CKyrelString& file_path) {
    std::FILE* file = std::fopen(file_path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    std::vector<unsigned char> bytes;
    unsigned char chunk[4096];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    std::fclose(file);
    // An empty file counts as a failure. The record is touched only after this test, so a failed
    // load leaves it as it was on entry.
    if (bytes.empty()) {
        return false;
    }
    data = std::move(bytes);
    file_name = FileNameOf(file_path);
    checksum.Create(data.data(), GetDataSize());
    return true;
}

bool Filer::Create(const CKyrelString& file_path) {
    Clear();
    return LoadData(file_path);
}

bool Filer::Change(const CKyrelString& file_path) {
    // Unlike Create, this keeps the other names and the frame; if loading then fails, the record
    // is left without data.
    data.clear();
    return LoadData(file_path);
}

bool Filer::ExtractFile(const CKyrelString& folder) {
    // The two strings are joined as they are, so the folder has to end with a separator.
    const CKyrelString target = folder + file_name;
    std::FILE* file = std::fopen(target.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = data.empty() || std::fwrite(data.data(), 1, data.size(), file) == data.size();
    // Buffered bytes may reach the disk only on closing, so a failed close counts as a failed
    // write. The extracted path is set in either case once the file was opened.
    const bool closed = std::fclose(file) == 0;
    extracted_path = target;
    return written && closed;
}

}  // namespace Quenvaro
