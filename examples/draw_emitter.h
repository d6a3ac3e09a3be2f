/* Draws one emitter's particles: the library fills the host's arrays and says, portion by portion, which
 * render states to set. */
#ifndef KYREL_EXAMPLE_DRAW_EMITTER_H
#define KYREL_EXAMPLE_DRAW_EMITTER_H

#include <stddef.h>

#include "atlas_textures.h"

enum { DRAW_MAX_ARRAYS = 40 };

/* The host's memory for the arrays, kept from frame to frame and grown when an emitter needs more. */
typedef struct DrawBuffers {
    void* memory[DRAW_MAX_ARRAYS];
    size_t size[DRAW_MAX_ARRAYS];
} DrawBuffers;

/* Draws the emitter with the current projection and model-view matrices. Answers the number of particles
 * drawn, or -1 when the library refused the arrays. */
int DrawEmitter(int emitter, DrawBuffers* buffers, const AtlasTextures* atlas);

void DrawBuffers_Release(DrawBuffers* buffers);

#endif
