#pragma once

#include <kyrel/kyrel.h>

#include <cstddef>

namespace Quenvaro {

/// What the host is asked to do with its textures.
enum AtlasChangeKind : int {
    kChangeCreatePage = KYREL_CHANGE_CREATE_PAGE,
    kChangeDeletePage = KYREL_CHANGE_DELETE_PAGE,
    kChangeLoadFrame = KYREL_CHANGE_LOAD_FRAME,
    kChangeClearRectangle = KYREL_CHANGE_CLEAR_RECTANGLE,
    /// A shader program was registered; only kind and index are written.
    kChangeShaderProgram = KYREL_CHANGE_SHADER_PROGRAM,
};

// The record is the host's (kyrel.h): a plain C record, so value-initialise it (`KYREL_CHANGE_ATLAS change{};`)
// to have the fields a kind does not use at 0.
static_assert(sizeof(void*) != 8 || sizeof(KYREL_CHANGE_ATLAS) == 72, "the host sees 72 bytes");
static_assert(sizeof(void*) != 8 || offsetof(KYREL_CHANGE_ATLAS, file_name) == 32, "the host sees names at 32");
static_assert(sizeof(void*) != 8 || offsetof(KYREL_CHANGE_ATLAS, data) == 56, "the host sees the bytes at 56");
static_assert(sizeof(void*) != 8 || offsetof(KYREL_CHANGE_ATLAS, static_id) == 64, "the host sees the id at 64");

}  // namespace Quenvaro
