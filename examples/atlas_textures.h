/* The library's texture atlas pages as OpenGL textures.
 *
 * The library decides where every picture of the loaded effects lives and tells the host through a queue of
 * changes: make a page, load a picture into a rectangle of it, clear a rectangle, drop a page. The host replays
 * them in order; render states then name a page by its index in this list. */
#ifndef KYREL_EXAMPLE_ATLAS_TEXTURES_H
#define KYREL_EXAMPLE_ATLAS_TEXTURES_H

#include <SDL_opengl.h>

enum { ATLAS_MAX_PAGES = 64 };

typedef struct AtlasTextures {
    int count;
    GLuint pages[ATLAS_MAX_PAGES];
    int width[ATLAS_MAX_PAGES];
    int height[ATLAS_MAX_PAGES];
} AtlasTextures;

/* Applies every change waiting in the queue. Call it after loading or building atlases, and once a frame. */
void AtlasTextures_Drain(AtlasTextures* atlas);

/* The texture of page `index`, or 0 when there is no such page. */
GLuint AtlasTextures_Page(const AtlasTextures* atlas, int index);

/* Deletes every page. */
void AtlasTextures_Release(AtlasTextures* atlas);

#endif
