/* Replays the library's atlas changes into OpenGL textures. */
#include "atlas_textures.h"

#include <kyrel/kyrel.h>
#include <limits.h>
#include <stb_image.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Keeps a list of OpenGL textures in step with the library's atlas by pulling one change at a time
   and handing it to the function for its kind. The texture names, widths and heights are parallel
   arrays, so an entry inserted or removed in one has to move in all three. Changes must be applied
   in the order they arrive, because making or dropping a page shifts the index of the pages behind
   it. Loads and clears are tested against the recorded page size before any pixels are sent. All
   of it needs a current OpenGL context and leaves the last page touched bound. */
static void UploadRectangle(GLuint page, int x, int y, int width, int height, const unsigned char* rgba) {
    glBindTexture(GL_TEXTURE_2D, page);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
}

/* A static page comes as a picture file of its own; a packed page starts empty and is filled frame by frame. */
static void CreatePage(AtlasTextures* atlas, const KYREL_CHANGE_ATLAS* change) {
    int index = change->index;
    unsigned char* picture = NULL;
    int picture_width = 0;
    int picture_height = 0;
    int channels = 0;
    /* An index equal to the count appends and a smaller one inserts. The full list is ruled out
       first, so the moves below cannot write past the last slot. */
    if (atlas->count == ATLAS_MAX_PAGES || index < 0 || index > atlas->count || change->width < 1 ||
        change->height < 1) {
        fprintf(stderr, "kyrel_demo: cannot make atlas page %d\n", index);
        return;
    }
    /* Opens a gap at the index while the count is still the old one: with 3 pages and index 1,
       entries 1 and 2 move to 2 and 3. The ranges overlap, hence memmove. */
    memmove(&atlas->pages[index + 1], &atlas->pages[index], (size_t)(atlas->count - index) * sizeof(GLuint));
    memmove(&atlas->width[index + 1], &atlas->width[index], (size_t)(atlas->count - index) * sizeof(int));
    memmove(&atlas->height[index + 1], &atlas->height[index], (size_t)(atlas->count - index) * sizeof(int));
    atlas->count++;
    atlas->width[index] = change->width;
    atlas->height[index] = change->height;

    glGenTextures(1, &atlas->pages[index]);
    glBindTexture(GL_TEXTURE_2D, atlas->pages[index]);
    /* OpenGL's default minifying filter expects mipmaps, and no page has any, so without this the
       texture would be incomplete and not be sampled. */
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    /* Clamping keeps the linear filter from mixing in texels of the opposite edge at the border of
       the page. */
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    if (change->static_id != 0 && change->path != NULL) {
        picture = stbi_load(change->path, &picture_width, &picture_height, &channels, 4);
        if (picture == NULL && change->file_name != NULL) {
            picture = stbi_load(change->file_name, &picture_width, &picture_height, &channels, 4);
        }
        if (picture == NULL) {
            fprintf(stderr, "kyrel_demo: static atlas picture %s not found; its page stays empty\n",
                    change->file_name != NULL ? change->file_name : "(unnamed)");
        } else if (picture_width != change->width || picture_height != change->height) {
            fprintf(stderr, "kyrel_demo: static atlas picture %s is %d x %d, not %d x %d; its page stays empty\n",
                    change->file_name != NULL ? change->file_name : "(unnamed)", picture_width, picture_height,
                    change->width, change->height);
        }
    }
    /* The upload reads width x height x 4 bytes by the page's measure, so a picture of another
       size cannot be passed here. */
    if (picture != NULL && picture_width == change->width && picture_height == change->height) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, change->width, change->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, picture);
    } else {
        /* Zeroed memory makes the page transparent black. A 512 x 256 page takes 524288 bytes. */
        unsigned char* empty = calloc((size_t)change->width * (size_t)change->height, 4);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, change->width, change->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, empty);
        free(empty);
    }
    /* Also reached with NULL, and with a picture rejected for its size, which is released here
       too. */
    stbi_image_free(picture);
}

static void DeletePage(AtlasTextures* atlas, int index) {
    if (index < 0 || index >= atlas->count) {
        return;
    }
    /* The name has to go to OpenGL before the moves below overwrite its slot. */
    glDeleteTextures(1, &atlas->pages[index]);
    /* With the count lowered first, count - index is the number of entries behind the removed one:
       of 4 pages, dropping index 1 moves 2 entries down. */
    atlas->count--;
    memmove(&atlas->pages[index], &atlas->pages[index + 1], (size_t)(atlas->count - index) * sizeof(GLuint));
    memmove(&atlas->width[index], &atlas->width[index + 1], (size_t)(atlas->count - index) * sizeof(int));
    memmove(&atlas->height[index], &atlas->height[index + 1], (size_t)(atlas->count - index) * sizeof(int));
}

static int InsidePage(const AtlasTextures* atlas, const KYREL_CHANGE_ATLAS* change) {
    int index = change->index;
    /* The index is tested before it is used to look up the size. A rectangle may touch the edge: a
       page 256 wide takes x 192 with width 64, but not x 193. */
    return index >= 0 && index < atlas->count && change->x >= 0 && change->y >= 0 && change->width > 0 &&
           change->height > 0 && change->x + change->width <= atlas->width[index] &&
           change->y + change->height <= atlas->height[index];
}

/* The rectangle may be smaller than the picture when the library scaled the frame down to make it fit. */
static void LoadFrame(AtlasTextures* atlas, const KYREL_CHANGE_ATLAS* change) {
    int width = 0;
    int height = 0;
    int channels = 0;
    unsigned char* picture;
    /* InsidePage also guarantees a width and height above zero, which the divisions below rely on.
       The length limit is there because the decoder takes an int. */
    if (!InsidePage(atlas, change) || change->data == NULL || change->data_length == 0 ||
        change->data_length > INT_MAX) {
        return;
    }
    picture = stbi_load_from_memory(change->data, (int)change->data_length, &width, &height, &channels, 4);
    if (picture == NULL) {
        fprintf(stderr, "kyrel_demo: cannot decode picture %s: %s\n",
                change->file_name != NULL ? change->file_name : "(unnamed)", stbi_failure_reason());
        return;
    }
    if (width == change->width && height == change->height) {
        UploadRectangle(atlas->pages[change->index], change->x, change->y, width, height, picture);
    } else {
        unsigned char* scaled = malloc((size_t)change->width * (size_t)change->height * 4);
        size_t x;
        size_t y;
        /* When the allocation fails, the loop and the upload are both skipped and the rectangle
           keeps what it held. */
        for (y = 0; scaled != NULL && y < (size_t)change->height; ++y) {
            for (x = 0; x < (size_t)change->width; ++x) {
                /* The nearest pixel to the centre of each pixel of the rectangle. */
                const size_t from_x = (2 * x + 1) * (size_t)width / (2 * (size_t)change->width);
                /* Integer arithmetic for a picture 8 high and a rectangle 4 high: rows 0 to 3 read
                   rows 1, 3, 5 and 7. The result stays below the picture's height, since 2 * y + 1
                   is less than twice the rectangle's height. */
                const size_t from_y = (2 * y + 1) * (size_t)height / (2 * (size_t)change->height);
                const unsigned char* from = picture + 4 * (from_y * (size_t)width + from_x);
                memcpy(scaled + 4 * (y * (size_t)change->width + x), from, 4);
            }
        }
        if (scaled != NULL) {
            UploadRectangle(atlas->pages[change->index], change->x, change->y, change->width, change->height, scaled);
        }
        free(scaled);
    }
    stbi_image_free(picture);
}

static void ClearRectangle(AtlasTextures* atlas, const KYREL_CHANGE_ATLAS* change) {
    unsigned char* empty;
    if (!InsidePage(atlas, change)) {
        return;
    }
    empty = calloc((size_t)change->width * (size_t)change->height, 4);
    if (empty != NULL) {
        UploadRectangle(atlas->pages[change->index], change->x, change->y, change->width, change->height, empty);
    }
    free(empty);
}

void AtlasTextures_Drain(AtlasTextures* atlas) {
    KYREL_CHANGE_ATLAS change;
    /* Each change is finished before the next is fetched into the same structure, and the loop
       ends at the first answer other than success. */
    while (Kyrel_GetNextAtlasChange(&change) == KYREL_RESULT_SUCCESS) {
        switch (change.type) {
            case KYREL_CHANGE_CREATE_PAGE:
                CreatePage(atlas, &change);
                break;
            case KYREL_CHANGE_DELETE_PAGE:
                DeletePage(atlas, change.index);
                break;
            case KYREL_CHANGE_LOAD_FRAME:
                LoadFrame(atlas, &change);
                break;
            case KYREL_CHANGE_CLEAR_RECTANGLE:
                ClearRectangle(atlas, &change);
                break;
            default: /* shader programs: this host draws with the fixed-function pipeline */
                break;
        }
    }
}

GLuint AtlasTextures_Page(const AtlasTextures* atlas, int index) {
    return index >= 0 && index < atlas->count ? atlas->pages[index] : 0;
}

void AtlasTextures_Release(AtlasTextures* atlas) {
    glDeleteTextures(atlas->count, atlas->pages);
    /* The old names stay in the array but lie beyond the count, so AtlasTextures_Page answers 0
       for them and a later drain can fill the list again. */
    atlas->count = 0;
}
