/* Where the host looks from: its OpenGL matrices and the library camera follow one view. */
#ifndef KYREL_EXAMPLE_VIEW_H
#define KYREL_EXAMPLE_VIEW_H

#include <SDL_opengl.h>
#include <kyrel/kyrel.h>

typedef struct View {
    KYREL_POSITION eye;
    KYREL_POSITION direction; /* unit length */
    KYREL_POSITION up;
    float field_of_view; /* vertical, in radians */
} View;

/* The view of the emitter now: a fixed one for a 2D emitter, its file's camera for a 3D one. */
View EmitterView(int emitter);

/* Puts the library camera where the view's eye is, so that quads face it and distances are measured from it. */
void AimLibraryCamera(const View* view);

/* Sets the viewport and the projection and model-view matrices. */
void SetView(const View* view, int width, int height);

#endif
