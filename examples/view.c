/* Where the host looks from, for OpenGL and for the library. */
#include "view.h"

#include <math.h>

/* A 2D emitter is seen from 1000 units in front, 400 units tall, a little above its origin; a 3D emitter as its
 * effect file's camera sees it. */
static const float kCameraDistance = 1000.0f;
static const float kViewHeight = 400.0f;
static const float kViewCentreY = 60.0f;
static const float kNearPlane = 10.0f;
static const float kFarPlane = 100000.0f;
static const double kRadiansPerDegree = 3.14159265358979323846 / 180.0;

static KYREL_POSITION Cross(KYREL_POSITION a, KYREL_POSITION b) {
    KYREL_POSITION c;
    c.x = a.y * b.z - a.z * b.y;
    c.y = a.z * b.x - a.x * b.z;
    c.z = a.x * b.y - a.y * b.x;
    return c;
}

static KYREL_POSITION Normalise(KYREL_POSITION a) {
    const float length = sqrtf(a.x * a.x + a.y * a.y + a.z * a.z);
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

static KYREL_POSITION Along(KYREL_POSITION from, KYREL_POSITION direction, float distance) {
    from.x += direction.x * distance;
    from.y += direction.y * distance;
    from.z += direction.z * distance;
    return from;
}

/* Turns `v` by `radians` about the unit axis `axis` (Rodrigues' formula). */
static KYREL_POSITION Turn(KYREL_POSITION v, KYREL_POSITION axis, double radians) {
    const float c = (float)cos(radians);
    const float s = (float)sin(radians);
    const KYREL_POSITION across = Cross(axis, v);
    const float along = Dot(axis, v) * (1.0f - c);
    KYREL_POSITION turned;
    turned.x = v.x * c + across.x * s + axis.x * along;
    turned.y = v.y * c + across.y * s + axis.y * along;
    turned.z = v.z * c + across.z * s + axis.z * along;
    return turned;
}

View EmitterView(int emitter) {
    View view = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, 0.0f, 0.0f, 0.0f};
    KYREL_VIEW file_view;
    view.eye.y = kViewCentreY;
    view.eye.z = -kCameraDistance;
    view.field_of_view = 2.0f * (float)atan(0.5 * kViewHeight / kCameraDistance);
    view.near_plane = kNearPlane;
    view.far_plane = kFarPlane;
    /* The orbit camera's view comes with its own answer, but it is a view all the same. */
    if (Kyrel_Is3d(emitter) && Kyrel_GetView(emitter, &file_view) != KYREL_RESULT_ERROR) {
        view.eye = file_view.position;
        view.direction = Normalise(file_view.direction);
        view.up = file_view.up;
        view.field_of_view = file_view.field_of_view;
        /* A camera that keeps no planes, or none that make sense, gets the host's. */
        if (file_view.near_plane > 0.0f && file_view.far_plane > file_view.near_plane) {
            view.near_plane = file_view.near_plane;
            view.far_plane = file_view.far_plane;
        }
    }
    return view;
}

View OrbitView(const View* view, int emitter, const Orbit* orbit) {
    View seen = *view;
    KYREL_POSITION place = {0.0f, 0.0f, 0.0f};
    KYREL_POSITION pivot;
    KYREL_POSITION offset;
    KYREL_POSITION right;
    float ahead;
    if (orbit->turn == 0.0f && orbit->tilt == 0.0f && orbit->distance == 1.0f) {
        return seen;
    }
    Kyrel_GetEmitterPosition(emitter, &place);
    place.x -= view->eye.x;
    place.y -= view->eye.y;
    place.z -= view->eye.z;
    ahead = Dot(place, view->direction);
    /* An emitter behind the eye or at it still leaves something ahead to walk round. */
    if (ahead < kNearPlane) {
        ahead = kCameraDistance;
    }
    pivot = Along(view->eye, view->direction, ahead);
    offset.x = -view->direction.x * ahead * orbit->distance;
    offset.y = -view->direction.y * ahead * orbit->distance;
    offset.z = -view->direction.z * ahead * orbit->distance;
    seen.up = Normalise(view->up);
    /* The library's axes are left-handed: up crossed with ahead points right, and turning the eye's offset by a
     * positive angle about up swings it to the left; a positive angle about right lifts it. */
    right = Normalise(Cross(seen.up, view->direction));
    offset = Turn(offset, seen.up, -orbit->turn * kRadiansPerDegree);
    right = Turn(right, seen.up, -orbit->turn * kRadiansPerDegree);
    offset = Turn(offset, right, orbit->tilt * kRadiansPerDegree);
    seen.up = Normalise(Turn(seen.up, right, orbit->tilt * kRadiansPerDegree));
    seen.direction.x = -offset.x;
    seen.direction.y = -offset.y;
    seen.direction.z = -offset.z;
    seen.direction = Normalise(seen.direction);
    seen.eye = Along(pivot, offset, 1.0f);
    return seen;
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
    const float top = view->near_plane * (float)tan(0.5 * view->field_of_view);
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
    glFrustum(-right, right, -top, top, view->near_plane, view->far_plane);
    glScalef(1.0f, 1.0f, -1.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(look);
}
