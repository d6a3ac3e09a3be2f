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
    float near_plane;
    float far_plane;
} View;

/* How far the viewer has walked round what the view looks at: turns in degrees, and a factor on the distance. */
typedef struct Orbit {
    float turn; /* about the view's up axis; positive moves the eye to the right */
    float tilt; /* about the view's right axis; positive lifts the eye */
    float distance;
} Orbit;

/* The view of the emitter now: a fixed one for a 2D emitter, its file's camera (or, without one, its own orbit
 * camera) for a 3D one. */
View EmitterView(int emitter);

/* The view seen from the orbit: the eye moves round the point straight ahead of it that lies level with the
 * emitter, and keeps looking at that point. An orbit of no turn, no tilt and distance 1 leaves the view. */
View OrbitView(const View* view, int emitter, const Orbit* orbit);

/* Puts the library camera where the view's eye is, so that quads face it and distances are measured from it. */
void AimLibraryCamera(const View* view);

/* Sets the viewport and the projection and model-view matrices. */
void SetView(const View* view, int width, int height);

#endif
