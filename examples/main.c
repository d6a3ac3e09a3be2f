/* The example host: plays one emitter of an effect file with SDL2 and OpenGL.
 *
 *   kyrel_demo [--png PATH] [--time MS] [--turn DEGREES] [--tilt DEGREES] [--distance FACTOR] FILE [ENTRY]
 *
 * ENTRY is the emitter's path in the file ("//fountain"); without it the first emitter found is played. With a
 * display the emitter plays in a window until it is closed; without one, or with --png, it plays MS
 * milliseconds (2000 by default) offscreen and the last frame is written to a PNG file.
 *
 * The view is the emitter's own (a 2D emitter's is fixed, a 3D one's is its file's camera); --turn, --tilt and
 * --distance walk the eye round what it looks at, and so do the mouse in the window: drag to turn and tilt,
 * wheel to come closer or go away, R to return to the emitter's view. Particles are drawn with a depth buffer,
 * tested and written as the library's render states say. */
#include <SDL.h>
#include <kyrel/kyrel.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "atlas_textures.h"
#include "draw_emitter.h"
#include "load_emitter.h"
#include "view.h"

#include <stb_image_write.h>

static const double kFrameMilliseconds = 1000.0 / 60.0;

typedef struct Options {
    const char* file;
    const char* entry;
    const char* png;
    double milliseconds;
    Orbit orbit;
} Options;

/* Degrees of turn per pixel dragged, and the change of distance per step of the wheel. */
static const float kDragDegreesPerPixel = 0.4f;
static const float kWheelFactor = 0.9f;
static const float kSteepestTilt = 89.0f;

static int ParseOptions(int argc, char** argv, Options* options) {
    int i;
    options->file = NULL;
    options->entry = NULL;
    options->png = NULL;
    options->milliseconds = 2000.0;
    options->orbit.turn = 0.0f;
    options->orbit.tilt = 0.0f;
    options->orbit.distance = 1.0f;
    for (i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--png") == 0 && i + 1 < argc) {
            options->png = argv[++i];
        } else if (strcmp(argv[i], "--time") == 0 && i + 1 < argc) {
            options->milliseconds = atof(argv[++i]);
        } else if (strcmp(argv[i], "--turn") == 0 && i + 1 < argc) {
            options->orbit.turn = (float)atof(argv[++i]);
        } else if (strcmp(argv[i], "--tilt") == 0 && i + 1 < argc) {
            options->orbit.tilt = (float)atof(argv[++i]);
        } else if (strcmp(argv[i], "--distance") == 0 && i + 1 < argc) {
            options->orbit.distance = (float)atof(argv[++i]);
            if (!(options->orbit.distance > 0.0f)) {
                return 0;
            }
        } else if ((argv[i][0] == '-' && argv[i][1] == '-') || options->entry != NULL) {
            /* An option not known or without its value, or a third name. */
            return 0;
        } else if (options->file == NULL) {
            options->file = argv[i];
        } else {
            options->entry = argv[i];
        }
    }
    return options->file != NULL;
}

static View CurrentView(int emitter, const Orbit* orbit) {
    const View view = EmitterView(emitter);
    return OrbitView(&view, emitter, orbit);
}

static void DrawFrame(int emitter, const Orbit* orbit, int width, int height, DrawBuffers* buffers,
                      AtlasTextures* atlas) {
    const View view = CurrentView(emitter, orbit);
    AtlasTextures_Drain(atlas);
    AimLibraryCamera(&view);
    SetView(&view, width, height);
    glClearColor(0.04f, 0.05f, 0.09f, 1.0f);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    /* Every frame's render states begin from nothing drawn: the library switches the depth test on for the
     * groups it draws first, and those after them are tested against what they wrote. */
    glDisable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    DrawEmitter(emitter, buffers, atlas);
}

/* Walks the orbit by a mouse or key event; answers whether the event was the end of play. */
static int FollowInput(const SDL_Event* event, Orbit* orbit) {
    switch (event->type) {
        case SDL_QUIT:
            return 1;
        case SDL_KEYDOWN:
            if (event->key.keysym.sym == SDLK_ESCAPE) {
                return 1;
            }
            if (event->key.keysym.sym == SDLK_r) {
                orbit->turn = 0.0f;
                orbit->tilt = 0.0f;
                orbit->distance = 1.0f;
            }
            return 0;
        case SDL_MOUSEMOTION:
            if ((event->motion.state & SDL_BUTTON_LMASK) != 0) {
                orbit->turn += (float)event->motion.xrel * kDragDegreesPerPixel;
                orbit->tilt += (float)event->motion.yrel * kDragDegreesPerPixel;
                if (orbit->tilt > kSteepestTilt) {
                    orbit->tilt = kSteepestTilt;
                } else if (orbit->tilt < -kSteepestTilt) {
                    orbit->tilt = -kSteepestTilt;
                }
            }
            return 0;
        case SDL_MOUSEWHEEL:
            orbit->distance *= event->wheel.y > 0 ? kWheelFactor : event->wheel.y < 0 ? 1.0f / kWheelFactor : 1.0f;
            return 0;
        default:
            return 0;
    }
}

static int WritePicture(const char* path, int width, int height) {
    const size_t row = (size_t)width * 3;
    unsigned char* pixels = malloc(row * (size_t)height);
    int written;
    if (pixels == NULL) {
        return 0;
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels);
    /* OpenGL reads bottom up, PNG stores top down. */
    stbi_flip_vertically_on_write(1);
    written = stbi_write_png(path, width, height, 3, pixels, (int)row);
    free(pixels);
    return written;
}

static int PlayInWindow(SDL_Window* window, Orbit orbit, int emitter, DrawBuffers* buffers, AtlasTextures* atlas) {
    Uint64 last = SDL_GetTicks64();
    for (;;) {
        SDL_Event event;
        int width;
        int height;
        Uint64 now;
        while (SDL_PollEvent(&event)) {
            if (FollowInput(&event, &orbit)) {
                return EXIT_SUCCESS;
            }
        }
        now = SDL_GetTicks64();
        if (!Kyrel_Update(emitter, (double)(now - last))) {
            Kyrel_Restart(emitter);
        }
        last = now;
        SDL_GL_GetDrawableSize(window, &width, &height);
        DrawFrame(emitter, &orbit, width, height, buffers, atlas);
        SDL_GL_SwapWindow(window);
    }
}

static int PlayToPicture(const char* path, double milliseconds, const Orbit* orbit, int emitter, DrawBuffers* buffers,
                         AtlasTextures* atlas) {
    const int width = 640;
    const int height = 480;
    const int frames = (int)(milliseconds / kFrameMilliseconds + 0.5);
    int frame;
    for (frame = 0; frame < frames; ++frame) {
        const View view = CurrentView(emitter, orbit);
        AimLibraryCamera(&view);
        if (!Kyrel_Update(emitter, kFrameMilliseconds)) {
            break;
        }
        AtlasTextures_Drain(atlas);
    }
    DrawFrame(emitter, orbit, width, height, buffers, atlas);
    if (!WritePicture(path, width, height)) {
        fprintf(stderr, "kyrel_demo: cannot write %s\n", path);
        return EXIT_FAILURE;
    }
    printf("kyrel_demo: wrote the picture at %.0f ms to %s\n", frame * kFrameMilliseconds, path);
    return EXIT_SUCCESS;
}

static int HasDisplay(void) {
    const char* x11 = getenv("DISPLAY");
    const char* wayland = getenv("WAYLAND_DISPLAY");
    return (x11 != NULL && x11[0] != '\0') || (wayland != NULL && wayland[0] != '\0');
}

int main(int argc, char** argv) {
    Options options;
    int windowed;
    SDL_Window* window;
    SDL_GLContext gl;
    AtlasTextures atlas = {0};
    DrawBuffers buffers = {{0}, {0}};
    int emitter;
    int result;

    if (!ParseOptions(argc, argv, &options)) {
        fprintf(stderr,
                "usage: kyrel_demo [--png PATH] [--time MS] [--turn DEGREES] [--tilt DEGREES] [--distance FACTOR] "
                "FILE [ENTRY]\n");
        return 2;
    }
    /* Without a display SDL's offscreen driver still gives an OpenGL context; it is also what SDL falls back
     * to when the display it finds does not answer. */
    if (options.png != NULL || !HasDisplay()) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "kyrel_demo: no video: %s\n", SDL_GetError());
        return EXIT_FAILURE;
    }
    windowed = options.png == NULL && strcmp(SDL_GetCurrentVideoDriver(), "offscreen") != 0 &&
               strcmp(SDL_GetCurrentVideoDriver(), "dummy") != 0;
    if (!windowed && options.png == NULL) {
        options.png = "kyrel_demo.png";
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    window = SDL_CreateWindow("Kyrel", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, windowed ? 960 : 640,
                              windowed ? 720 : 480, SDL_WINDOW_OPENGL | (windowed ? SDL_WINDOW_RESIZABLE : 0));
    gl = window != NULL ? SDL_GL_CreateContext(window) : NULL;
    if (gl == NULL) {
        fprintf(stderr, "kyrel_demo: no OpenGL context: %s\n", SDL_GetError());
        SDL_Quit();
        return EXIT_FAILURE;
    }
    SDL_GL_SetSwapInterval(1);

    emitter = LoadEmitter(options.file, options.entry);
    if (emitter == 0) {
        result = EXIT_FAILURE;
    } else {
        /* The context was asked for a depth buffer; without one the library must not count on it. */
        GLint depth_bits = 0;
        glGetIntegerv(GL_DEPTH_BITS, &depth_bits);
        Kyrel_EnableZBuffer(depth_bits > 0);
        if (depth_bits == 0) {
            fprintf(stderr, "kyrel_demo: the OpenGL context has no depth buffer; drawing without one\n");
        }
        Kyrel_CreateAtlases(1024, 1024, 2, 0.1f);
        AtlasTextures_Drain(&atlas);
        result = windowed ? PlayInWindow(window, options.orbit, emitter, &buffers, &atlas)
                          : PlayToPicture(options.png, options.milliseconds, &options.orbit, emitter, &buffers, &atlas);
    }

    Kyrel_DestroyAll();
    AtlasTextures_Release(&atlas);
    DrawBuffers_Release(&buffers);
    SDL_GL_DeleteContext(gl);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return result;
}
