/* Where the host looks from, for OpenGL and for the library. */
#include "view.h"

#include <math.h>

/* A 2D emitter is seen from 1000 units in front, 400 units tall, a little above its origin; a 3D emitter as its
 * effect file's camera sees it. */
static const float kCameraDistance = 1000.0f;
static const float kViewHeight = 400.0f;
static const float kViewCentreY = 60.0f;

View EmitterView(int emitter) {
    View view = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, 0.0f};
    KYREL_VIEW file_view;
    view.eye.y = kViewCentreY;
    view.eye.z = -kCameraDistance;
    view.field_of_view = 2.0f * (float)atan(0.5 * kViewHeight / kCameraDistance);
    if (Kyrel_Is3d(emitter) && Kyrel_GetView(emitter, &file_view) != KYREL_RESULT_ERROR) {
        view.eye = file_view.position;
        view.direction = file_view.direction;
        view.up = file_view.up;
        view.field_of_view = file_view.field_of_view;
    }
    return view;
}

static KYREL_POSITION Cross(KYREL_POSITION a, KYREL_POSITION b) {
    KYREL_POSITION c;
    c.x = a.y * b.z - a.z * b.y;
    c.y = a.z * b.x - a.x * b.z;
    c.z = a.x * b.y - a.y * b.x;
    return c;
}

static KYREL_POSITION Normalise(KYREL_POSITION a) {
    const float length = (float)sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    if (length > 0.0f) {
        a.x /= length;
        a.y /= length;
        a.z /= length;
    }
    return a;
}

static float Dot(KYREL_POSITION a, KYREL_POSITION b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

void AimLibraryCamera(const View* view) {
    KYREL_CAMERA camera;
    camera.type = KYREL_CAMERA_FREE;
    camera.position = view->eye;
    camera.direction = view->direction;
    Kyrel_SetCamera(&camera);
}

/* The library's axes are left-handed (x right, y up, z away from the viewer); the projection's last scale turns
 * them into OpenGL's. */
void SetView(const View* view, int width, int height) {
    const float near_plane = 10.0f;
    const float top = near_plane * (float)tan(0.5 * view->field_of_view);
    const float right = top * (float)width / (float)height;
    const KYREL_POSITION z = Normalise(view->direction);
    const KYREL_POSITION x = Normalise(Cross(view->up, z));
    const KYREL_POSITION y = Cross(z, x);
    /* Column by column: the rows of the camera's basis, then its translation. */
    /* clang-format off */
    const GLfloat look[16] = {x.x, y.x, z.x, 0.0f,
                              x.y, y.y, z.y, 0.0f,
                              x.z, y.z, z.z, 0.0f,
                              -Dot(x, view->eye), -Dot(y, view->eye), -Dot(z, view->eye), 1.0f};
    /* clang-format on */
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-right, right, -top, top, near_plane, 100.0f * kCameraDistance);
    glScalef(1.0f, 1.0f, -1.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(look);
}
