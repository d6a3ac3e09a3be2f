#pragma once

#include <cstddef>
#include <cstdint>

namespace Quenvaro {

/// What the host is asked to do with its textures.
enum AtlasChangeKind : int {
    kChangeCreatePage = 0,
    kChangeDeletePage = 1,
    kChangeLoadFrame = 2,
    kChangeClearRectangle = 3,
    /// A shader program was registered; only kind and index are written.
    kChangeShaderProgram = 4,
};

/// One change handed to the host. Fields a kind does not use are 0. The layout is the one the host sees.
struct KYREL_CHANGE_ATLAS {
    int type = kChangeCreatePage;
    /// The page's position when the change was made (a shader change: the program's registry index).
    int index = 0;
    /// The emitter whose frames caused the change; 0 for the deletes of a build.
    int emitter = 0;
    /// A load or a clear: the pixel rectangle on the page. A create: the page size in width and height.
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    /// A load: the picture; the create of a static page: the atlas picture.
    const char* file_name = nullptr;
    const char* path = nullptr;
    uint32_t data_length = 0;
    /// A load: the picture file's bytes.
    const unsigned char* data = nullptr;
    /// Creates and deletes of a static page: the effect file's ID; the delete of a dynamic page: all ones.
    uint32_t static_id = 0;
};

static_assert(sizeof(void*) != 8 || sizeof(KYREL_CHANGE_ATLAS) == 72, "the host sees 72 bytes");
static_assert(sizeof(void*) != 8 || offsetof(KYREL_CHANGE_ATLAS, file_name) == 32, "the host sees names at 32");
static_assert(sizeof(void*) != 8 || offsetof(KYREL_CHANGE_ATLAS, static_id) == 64, "the host sees the id at 64");

}  // namespace Quenvaro
