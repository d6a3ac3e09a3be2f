#pragma once

namespace Quenvaro {

class CKyrelFile;

// What opening and closing a file does to the emitters loaded from a file with its ID, which outlive it.

/// Points the particle types of those emitters at the file's materials, shader library and meshes.
void AttachManagers(CKyrelFile& file);
/// Points those emitters at the file, and gives the pictures lost at a close back: to the file's shared
/// materials, loaded or not, and to every frame record and sampled texture of those emitters. They are those of
/// the file's pictures with the same checksums, or, for pictures a material or an entry held itself, those of
/// the materials or the entry read once more.
void AttachTextures(CKyrelFile& file);
/// Before the file goes: the atlas withdraws the loads of those emitters' frames that the host has not read,
/// the emitters forget the file, and every frame record and sampled texture of theirs lets go of its pixels,
/// keeping the checksums by which `AttachTextures` finds them again.
void DetachEmitters(CKyrelFile& file);

// The host must end up with the pixels of every frame it draws, also of emitters whose file was closed while their
// loads waited in the queue (the close withdraws them) or while a build placed their frames (the loads carry no
// bytes then). Such emitters are noted, and `AttachTextures` sends their pictures once the file is open again.

/// After an atlas build: notes the emitters of closed files that it queued loads without pixels for.
void NoteLoadsWithoutPictures();
/// Gives back the atlas room of a top-level emitter that is being unloaded; a note on it passes to the emitter
/// that takes its frames over, if one does.
void ReleaseAtlasFrames(int handle);
/// Forgets every note: the emitters they name are gone with the registries.
void ForgetOwedPictures();

}  // namespace Quenvaro
