/* One frame of one emitter: prepare, hand over the arrays, fill, then draw portion by portion. */
#include "draw_emitter.h"

#include <kyrel/kyrel.h>
#include <stdint.h>
#include <stdlib.h>

/* The library packs a colour with alpha in the top byte and red in the low byte: in memory on a little-endian
 * machine that is R, G, B, A, which is what glColorPointer reads. */
static int HostColourOrder(void) {
    /* The first byte in memory of the number 1 is 1 on a little-endian machine and 0 on a
       big-endian one, which picks the other packing. */
    const uint32_t probe = 1;
    return *(const unsigned char*)&probe == 1 ? KYREL_COLOUR_ABGR : KYREL_COLOUR_RGBA;
}

/* Slots only grow, so a frame that needs less reuses the block. The buffers must start zeroed:
   realloc of NULL then acts as malloc. */
static void* ArrayMemory(DrawBuffers* buffers, int index, size_t bytes) {
    if (buffers->size[index] < bytes) {
        void* grown = realloc(buffers->memory[index], bytes);
        /* A failed realloc leaves the old block alive, and the slot still records it with its old
           size, so DrawBuffers_Release can free it. */
        if (grown == NULL) {
            return NULL;
        }
        buffers->memory[index] = grown;
        buffers->size[index] = bytes;
    }
    return buffers->memory[index];
}

/* Texture-stage combiners. 0 takes the first argument alone and 3 (every stage's default) multiplies the two;
 * the others are this host's reading. */
static GLint CombineOperation(int operation) {
    /* Operation 3 has no case of its own and shares the default with every unlisted value. */
    switch (operation) {
        case 0:
            return GL_REPLACE;
        case 1:
            return GL_ADD;
        case 2:
            return GL_SUBTRACT;
        case 4:
            return GL_ADD_SIGNED;
        default:
            return GL_MODULATE;
    }
}

static GLint CombineArgument(int argument) {
    switch (argument) {
        case 0:
            return GL_PRIMARY_COLOR;
        case 2:
            return GL_TEXTURE;
        default: /* 1: the vertex colour, as the stages before have changed it */
            return GL_PREVIOUS;
    }
}

static void SetBlending(int blending) {
    /* Each case sets both blending and the alpha test, because OpenGL keeps what the portion
       before has set. */
    switch (blending) {
        case KYREL_BLEND_ADD:
            glEnable(GL_BLEND);
            /* Adds the source, weighted by its alpha, to what is already there, so the background
               is never darkened. */
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            glDisable(GL_ALPHA_TEST);
            break;
        case KYREL_BLEND_OPACITY: /* opaque, and masked where the picture is transparent */
            glDisable(GL_BLEND);
            glEnable(GL_ALPHA_TEST);
            glAlphaFunc(GL_GREATER, 0.5f);
            break;
        default:
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glDisable(GL_ALPHA_TEST);
            break;
    }
}

static void SetStageCount(int count) {
    GLint units = 0;
    int stage;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    /* Visits every unit rather than just the wanted ones, so that stages left on by an earlier
       portion go off. With 4 units and a count of 1, unit 0 is textured and units 1 to 3 are
       disabled. */
    for (stage = 0; stage < units; ++stage) {
        glActiveTexture((GLenum)(GL_TEXTURE0 + stage));
        if (stage < count) {
            glEnable(GL_TEXTURE_2D);
            /* The combiner operations and arguments set in ApplyRenderState take effect only in
               this mode. */
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        } else {
            glDisable(GL_TEXTURE_2D);
        }
    }
    glActiveTexture(GL_TEXTURE0);
}

static void ApplyRenderState(const KYREL_RENDER_STATE* state, const AtlasTextures* atlas) {
    /* A negative stage selects no unit, so the state is applied with unit 0 active, as the last
       call left it. */
    if (state->stage >= 0) {
        glActiveTexture((GLenum)(GL_TEXTURE0 + state->stage));
    }
    switch (state->kind) {
        case KYREL_STATE_BLENDING:
            SetBlending(state->value);
            break;
        case KYREL_STATE_STAGE_COUNT:
            SetStageCount(state->value);
            break;
        case KYREL_STATE_TEXTURE:
            /* The value is an index into the atlas list. The list must therefore be drained before
               drawing, or a new page is still unknown and texture 0 is bound. */
            glBindTexture(GL_TEXTURE_2D, AtlasTextures_Page(atlas, state->value));
            break;
        case KYREL_STATE_COLOUR_OPERATION:
            glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, CombineOperation(state->value));
            break;
        case KYREL_STATE_COLOUR_ARGUMENT1:
            glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, CombineArgument(state->value));
            break;
        case KYREL_STATE_COLOUR_ARGUMENT2:
            glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, CombineArgument(state->value));
            break;
        case KYREL_STATE_ALPHA_OPERATION:
            glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, CombineOperation(state->value));
            break;
        case KYREL_STATE_ALPHA_ARGUMENT1:
            glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, CombineArgument(state->value));
            break;
        case KYREL_STATE_ALPHA_ARGUMENT2:
            glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_ALPHA, CombineArgument(state->value));
            break;
        case KYREL_STATE_DEPTH_TEST:
            if (state->value != 0) {
                glEnable(GL_DEPTH_TEST);
            } else {
                glDisable(GL_DEPTH_TEST);
            }
            break;
        case KYREL_STATE_DEPTH_WRITE:
            glDepthMask(state->value != 0 ? GL_TRUE : GL_FALSE);
            break;
        default: /* the stage values are the host's to read; the opacity kinds repeat what the blending says */
            break;
    }
    /* Back to unit 0, so that a later bind or texture setting does not land on the stage used
       here. */
    glActiveTexture(GL_TEXTURE0);
}

/* Points OpenGL's client arrays at the arrays the library filled; answers the index array. */
static const GLuint* BindArrays(const KYREL_ARRAY_INFO* info, void* const* memory, int count) {
    const GLuint* indices = NULL;
    int i;
    /* Without a colour array OpenGL uses the current colour, and white leaves a multiplied texture
       unchanged. */
    glColor4ub(255, 255, 255, 255);
    for (i = 0; i < count; ++i) {
        /* Turns bytes into components: 12 bytes give 3 floats, 8 bytes give 2. */
        const GLint floats = info[i].element_size / (GLint)sizeof(float);
        switch (info[i].kind) {
            case KYREL_ARRAY_INDICES:
                indices = memory[i];
                break;
            case KYREL_ARRAY_POSITION:
                glEnableClientState(GL_VERTEX_ARRAY);
                /* OpenGL keeps only the address and reads the memory at the draw call, so the
                   buffers must not be regrown or freed before then. Stride 0 means tightly packed. */
                glVertexPointer(floats, GL_FLOAT, 0, memory[i]);
                break;
            case KYREL_ARRAY_COLOUR:
                glEnableClientState(GL_COLOR_ARRAY);
                glColorPointer(4, GL_UNSIGNED_BYTE, 0, memory[i]);
                break;
            case KYREL_ARRAY_TEXTURE:
                /* Texture coordinate arrays belong to the client-side unit, which is chosen
                   separately from the one glActiveTexture sets. */
                glClientActiveTexture((GLenum)(GL_TEXTURE0 + info[i].index));
                glEnableClientState(GL_TEXTURE_COORD_ARRAY);
                glTexCoordPointer(floats, GL_FLOAT, 0, memory[i]);
                break;
            case KYREL_ARRAY_NORMAL:
                glEnableClientState(GL_NORMAL_ARRAY);
                glNormalPointer(GL_FLOAT, 0, memory[i]);
                break;
            default: /* tangents and binormals feed shaders only */
                break;
        }
    }
    glClientActiveTexture(GL_TEXTURE0);
    return indices;
}

/* Undoes BindArrays from the same list. Coordinate arrays have to be switched off unit by unit, or
   a later draw by other code would still read these buffers. */
static void UnbindArrays(const KYREL_ARRAY_INFO* info, int count) {
    int i;
    for (i = 0; i < count; ++i) {
        if (info[i].kind == KYREL_ARRAY_TEXTURE) {
            glClientActiveTexture((GLenum)(GL_TEXTURE0 + info[i].index));
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
    }
    glClientActiveTexture(GL_TEXTURE0);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
}

int DrawEmitter(int emitter, DrawBuffers* buffers, const AtlasTextures* atlas) {
    KYREL_RENDERING_START start;
    KYREL_ARRAY_INFO info[DRAW_MAX_ARRAYS];
    void* memory[DRAW_MAX_ARRAYS];
    KYREL_PORTION portion;
    KYREL_RENDER_STATE state;
    const GLuint* indices;
    int i;

    /* Four-byte indices, so that any number of particles fits; as many arrays as the layout wants. */
    void* context = Kyrel_PrepareRenderArrays(emitter, &start, DRAW_MAX_ARRAYS, HostColourOrder(), true);
    if (context == NULL) {
        return -1;
    }
    /* Nothing to draw, so no memory is requested and no OpenGL state is touched. */
    if (start.indices == 0) {
        return 0;
    }
    for (i = 0; i < start.arrays; ++i) {
        if (Kyrel_GetRenderArrayData(context, i, &info[i]) != KYREL_RESULT_SUCCESS) {
            return -1;
        }
        /* The cast comes before the multiplication so that it is done in size_t. For 400 elements
           of 12 bytes that is 4800 bytes, and a slot already holding 6000 is used as it is. */
        memory[i] = ArrayMemory(buffers, i, (size_t)info[i].end * (size_t)info[i].element_size);
        if (memory[i] == NULL || Kyrel_SetRenderArrayData(context, i, memory[i], 0, 0) != KYREL_RESULT_SUCCESS) {
            return -1;
        }
    }
    /* Filling comes after every array has been given its memory, and before OpenGL is pointed at
       it. */
    if (Kyrel_FillRenderArrays(context) != KYREL_RESULT_SUCCESS) {
        return -1;
    }

    indices = BindArrays(info, memory, start.arrays);
    /* Without an index array the loop does not run. Otherwise each portion's states are all
       applied before its triangles are drawn. */
    while (indices != NULL && Kyrel_GetVertices(context, &portion) == KYREL_RESULT_SUCCESS) {
        while (Kyrel_GetNextRenderState(context, &state) == KYREL_RESULT_SUCCESS) {
            ApplyRenderState(&state, atlas);
        }
        /* The offset counts indices, not bytes: a first of 600 starts 2400 bytes into the array. */
        glDrawElements(GL_TRIANGLES, portion.count, GL_UNSIGNED_INT, indices + portion.first);
    }
    UnbindArrays(info, start.arrays);
    return start.particles;
}

void DrawBuffers_Release(DrawBuffers* buffers) {
    int i;
    for (i = 0; i < DRAW_MAX_ARRAYS; ++i) {
        free(buffers->memory[i]);
        /* Clearing pointer and size together lets ArrayMemory start afresh if the buffers are used
           again. */
        buffers->memory[i] = NULL;
        buffers->size[i] = 0;
    }
}
