#pragma once

namespace Quenvaro {

class CKyrelFile;

// What opening and closing a file does to the emitters loaded from a file with its ID, which outlive it.

/// Points the particle types of those emitters at the file's materials, shader library and meshes.
void AttachManagers(CKyrelFile& file);
/// Points those emitters at the file, and gives texture frames that lost their pixels at a close their pixels
/// again: those of the file's pictures with the same checksums, or, for pictures the entry held itself, those
/// of the entry read once more.
void AttachTextures(CKyrelFile& file);
/// Before the file goes: those emitters forget it, and their texture frames let go of its pixels, keeping the
/// names and checksums by which `AttachTextures` finds them again.
void DetachEmitters(CKyrelFile& file);

}  // namespace Quenvaro
