/** @file
 * Kyrel: a particle-effects runtime.
 *
 * One header, valid C99 and C++. The library opens effect files, simulates their emitters and hands the
 * host vertex arrays, render states and texture-atlas changes; it never touches a graphics device or a
 * thread. Every call is made from one thread; nothing needs initialising.
 *
 * Conventions of every export:
 *  - Objects are named by handles, ints of at least 1. A bad handle (0, negative, never given out, or
 *    released) reaches no object: the call answers its neutral value (-2 for a result code, 0 for counts and
 *    sizes, false, 0.0 or null) and changes nothing. So does a null pointer where a record or text is needed.
 *  - Result codes: KYREL_RESULT_SUCCESS (-1), KYREL_RESULT_ERROR (-2: error, or nothing more to return),
 *    KYREL_RESULT_UNSUPPORTED (-3). Success is -1, never 0, so a handle and a code never collide.
 *  - Running out of memory answers the call's failure value; no exception crosses the interface.
 *  - Texts and arrays the library returns stay owned by it; each export says how long they live.
 *  - Positions and directions cross in the host's axis convention (Kyrel_SetAxis).
 *  - Angles are in degrees, times in milliseconds.
 */
#ifndef KYREL_KYREL_H
#define KYREL_KYREL_H

#include <stdbool.h>
#include <stdint.h>

/** Marks an export: exported from the library's DLL and imported by hosts on Windows, of default visibility
 *  elsewhere. */
#if defined(_WIN32)
#if defined(KYREL_BUILDING_LIBRARY)
#define KYREL_API __declspec(dllexport)
#else
#define KYREL_API __declspec(dllimport)
#endif
#else
#define KYREL_API __attribute__((visibility("default")))
#endif

/** Holds a record's size at compile time, in C99 as in C++: `name` says what is held. */
#ifdef __cplusplus
#define KYREL_STATIC_ASSERT(condition, name) static_assert(condition, #name)
#else
#define KYREL_STATIC_ASSERT(condition, name) typedef char kyrel_size_check_##name[(condition) ? 1 : -1]
#endif

/* ---------------------------------------------------------------------------------------------------------
 * Result codes
 */

/** Result codes: what the calls that answer a code answer. */
enum {
    KYREL_RESULT_SUCCESS = -1,     /**< the call did what it was asked */
    KYREL_RESULT_ERROR = -2,       /**< error, bad handle or argument, or nothing more to return */
    KYREL_RESULT_UNSUPPORTED = -3, /**< not available or not supported */
};

/* ---------------------------------------------------------------------------------------------------------
 * Records shared by many families
 */

/** A point or direction: three floats. */
typedef struct KYREL_POSITION {
    float x; /**< the first axis */
    float y; /**< the second axis */
    float z; /**< the third axis */
} KYREL_POSITION;

/** A rotation as a unit quaternion; w is the scalar part, (0, 0, 0, 1) turns nothing. */
typedef struct KYREL_QUATERNION {
    float x; /**< the vector part */
    float y; /**< the vector part */
    float z; /**< the vector part */
    float w; /**< the scalar part */
} KYREL_QUATERNION;

/** A 4 x 4 matrix, row by row: element (row r, column c) is m[4 * r + c]. */
typedef struct KYREL_MATRIX {
    float m[16]; /**< the sixteen elements, row by row */
} KYREL_MATRIX;

KYREL_STATIC_ASSERT(sizeof(KYREL_POSITION) == 12, position_is_three_floats);
KYREL_STATIC_ASSERT(sizeof(KYREL_QUATERNION) == 16, quaternion_is_four_floats);
KYREL_STATIC_ASSERT(sizeof(KYREL_MATRIX) == 64, matrix_is_sixteen_floats);

/* ---------------------------------------------------------------------------------------------------------
 * Axis conventions
 *
 * The host may use any of the 48 arrangements of three axes (3! orders times 8 sign patterns). A convention
 * is named by what it makes of the host's x, y and z in turn: KYREL_AXIS_pYnXpZ makes (x, y, z) into
 * (y, -x, z). Values the host hands in are converted by the current convention, values handed out by its
 * inverse, so a position set and read back is unchanged under every convention.
 */

/** Axis conventions: what Kyrel_SetAxis takes and Kyrel_GetAxis answers. */
enum {
    KYREL_AXIS_pXpYpZ = 0,  /**< (x, y, z) as it is: the library's own axes */
    KYREL_AXIS_pYpXpZ = 1,  /**< (x, y, z) into (y, x, z) */
    KYREL_AXIS_pZpXpY = 2,  /**< (x, y, z) into (z, x, y) */
    KYREL_AXIS_pXpZpY = 3,  /**< (x, y, z) into (x, z, y) */
    KYREL_AXIS_pYpZpX = 4,  /**< (x, y, z) into (y, z, x) */
    KYREL_AXIS_pZpYpX = 5,  /**< (x, y, z) into (z, y, x) */
    KYREL_AXIS_nXpYpZ = 6,  /**< (x, y, z) into (-x, y, z) */
    KYREL_AXIS_pYnXpZ = 7,  /**< (x, y, z) into (y, -x, z) */
    KYREL_AXIS_pZnXpY = 8,  /**< (x, y, z) into (z, -x, y) */
    KYREL_AXIS_nXpZpY = 9,  /**< (x, y, z) into (-x, z, y) */
    KYREL_AXIS_pYpZnX = 10, /**< (x, y, z) into (y, z, -x) */
    KYREL_AXIS_pZpYnX = 11, /**< (x, y, z) into (z, y, -x) */
    KYREL_AXIS_pXnYpZ = 12, /**< (x, y, z) into (x, -y, z) */
    KYREL_AXIS_nYpXpZ = 13, /**< (x, y, z) into (-y, x, z) */
    KYREL_AXIS_pZpXnY = 14, /**< (x, y, z) into (z, x, -y) */
    KYREL_AXIS_pXpZnY = 15, /**< (x, y, z) into (x, z, -y) */
    KYREL_AXIS_nYpZpX = 16, /**< (x, y, z) into (-y, z, x) */
    KYREL_AXIS_pZnYpX = 17, /**< (x, y, z) into (z, -y, x) */
    KYREL_AXIS_pXpYnZ = 18, /**< (x, y, z) into (x, y, -z) */
    KYREL_AXIS_pYpXnZ = 19, /**< (x, y, z) into (y, x, -z) */
    KYREL_AXIS_nZpXpY = 20, /**< (x, y, z) into (-z, x, y) */
    KYREL_AXIS_pXnZpY = 21, /**< (x, y, z) into (x, -z, y) */
    KYREL_AXIS_pYnZpX = 22, /**< (x, y, z) into (y, -z, x) */
    KYREL_AXIS_nZpYpX = 23, /**< (x, y, z) into (-z, y, x) */
    KYREL_AXIS_nXnYpZ = 24, /**< (x, y, z) into (-x, -y, z) */
    KYREL_AXIS_nYnXpZ = 25, /**< (x, y, z) into (-y, -x, z) */
    KYREL_AXIS_pZnXnY = 26, /**< (x, y, z) into (z, -x, -y) */
    KYREL_AXIS_nXpZnY = 27, /**< (x, y, z) into (-x, z, -y) */
    KYREL_AXIS_nYpZnX = 28, /**< (x, y, z) into (-y, z, -x) */
    KYREL_AXIS_pZnYnX = 29, /**< (x, y, z) into (z, -y, -x) */
    KYREL_AXIS_nXpYnZ = 30, /**< (x, y, z) into (-x, y, -z) */
    KYREL_AXIS_pYnXnZ = 31, /**< (x, y, z) into (y, -x, -z) */
    KYREL_AXIS_nZnXpY = 32, /**< (x, y, z) into (-z, -x, y) */
    KYREL_AXIS_nXnZpY = 33, /**< (x, y, z) into (-x, -z, y) */
    KYREL_AXIS_pYnZnX = 34, /**< (x, y, z) into (y, -z, -x) */
    KYREL_AXIS_nZpYnX = 35, /**< (x, y, z) into (-z, y, -x) */
    KYREL_AXIS_pXnYnZ = 36, /**< (x, y, z) into (x, -y, -z) */
    KYREL_AXIS_nYpXnZ = 37, /**< (x, y, z) into (-y, x, -z) */
    KYREL_AXIS_nZpXnY = 38, /**< (x, y, z) into (-z, x, -y) */
    KYREL_AXIS_pXnZnY = 39, /**< (x, y, z) into (x, -z, -y) */
    KYREL_AXIS_nYnZpX = 40, /**< (x, y, z) into (-y, -z, x) */
    KYREL_AXIS_nZnYpX = 41, /**< (x, y, z) into (-z, -y, x) */
    KYREL_AXIS_nXnYnZ = 42, /**< (x, y, z) into (-x, -y, -z) */
    KYREL_AXIS_nYnXnZ = 43, /**< (x, y, z) into (-y, -x, -z) */
    KYREL_AXIS_nZnXnY = 44, /**< (x, y, z) into (-z, -x, -y) */
    KYREL_AXIS_nXnZnY = 45, /**< (x, y, z) into (-x, -z, -y) */
    KYREL_AXIS_nYnZnX = 46, /**< (x, y, z) into (-y, -z, -x) */
    KYREL_AXIS_nZnYnX = 47, /**< (x, y, z) into (-z, -y, -x) */
    KYREL_AXIS_COUNT = 48,  /**< the number of conventions */
};

/* ---------------------------------------------------------------------------------------------------------
 * Streams
 */

/** Modes of a stream: what Kyrel_StreamOpenFile, Kyrel_StreamOpenMemory and Kyrel_StreamSetMode take. */
enum {
    KYREL_STREAM_READ = 0,   /**< reads from the start */
    KYREL_STREAM_WRITE = 1,  /**< writes from empty */
    KYREL_STREAM_APPEND = 2, /**< writes after what is there */
};

/* ---------------------------------------------------------------------------------------------------------
 * Files and folders
 *
 * An open effect file holds a tree of folders and entries. Paths join names with '/' or '\' (mixed freely); a
 * path that begins with two separators starts at the root, any other at the file's current folder.
 */

/** What a search found: KYREL_FIND_DATA::type. */
enum {
    KYREL_ENTRY_NONE = 0,    /**< nothing: the search is over */
    KYREL_ENTRY_FOLDER = 1,  /**< a folder */
    KYREL_ENTRY_EMITTER = 2, /**< an entry that loads as an emitter: a template, picture, text or model */
};

/** What a search looks for: the mode of Kyrel_FindFirst. */
enum {
    KYREL_SEARCH_FOLDERS = 1,  /**< folders only */
    KYREL_SEARCH_EMITTERS = 2, /**< emitter entries only */
    KYREL_SEARCH_ALL = 3,      /**< also asked for by 0 */
};

/** The host's record of one search through a folder. Kyrel_FindFirst fills it and Kyrel_FindNext carries it on;
 *  the host keeps it between the calls and leaves `folder` and `index` as they are. Searches with different
 *  records are independent, and none changes the current folder. */
typedef struct KYREL_FIND_DATA {
    int type;         /**< KYREL_ENTRY_* of the entry found */
    const char* name; /**< its name, owned by the file: valid until the file is closed; null at the end */
    bool animated;    /**< a folder's animate flag as stored; always true for an emitter entry */
    int mode;         /**< the KYREL_SEARCH_* mode of the search */
    void* folder;     /**< the folder searched (the library's own) */
    int index;        /**< the place of the last child examined (the library's own) */
} KYREL_FIND_DATA;

/** A static texture atlas an effect file was built for. The texts are owned by the file and valid until it is
 *  closed. */
typedef struct KYREL_STATIC_ATLAS {
    const char* name;       /**< the atlas picture's name */
    const char* atlas_name; /**< the name the file gives its atlases as a whole, the same for each of them */
    int width;              /**< in pixels */
    int height;             /**< in pixels */
    uint32_t file_id;       /**< the ID of the file that names the atlas */
} KYREL_STATIC_ATLAS;

#if UINTPTR_MAX == UINT64_MAX
KYREL_STATIC_ASSERT(sizeof(KYREL_FIND_DATA) == 40, find_data_is_40_bytes);
KYREL_STATIC_ASSERT(sizeof(KYREL_STATIC_ATLAS) == 32, static_atlas_is_32_bytes);
#endif

/* ---------------------------------------------------------------------------------------------------------
 * Cameras and views
 */

/** How the library camera places itself for each emitter: KYREL_CAMERA::type. */
typedef enum KYREL_CAMERA_ENUM {
    KYREL_CAMERA_FREE = 0,   /**< at the position, looking along the direction */
    KYREL_CAMERA_TARGET = 1, /**< at the position, looking at the emitter; the direction is not used */
    KYREL_CAMERA_FOLLOW = 2, /**< looking along the direction from 1000 units behind the emitter */
} KYREL_CAMERA_ENUM;

/** The library camera: the one camera all emitters face and measure distances from. */
typedef struct KYREL_CAMERA {
    int type;                 /**< a KYREL_CAMERA_ENUM */
    KYREL_POSITION position;  /**< the eye */
    KYREL_POSITION direction; /**< where it looks; any length but 0 */
} KYREL_CAMERA;

/** A view through a camera of an effect file. */
typedef struct KYREL_VIEW {
    KYREL_POSITION position;  /**< the eye */
    KYREL_POSITION direction; /**< unit length */
    KYREL_POSITION up;        /**< unit length */
    float field_of_view;      /**< in radians */
    float aspect;             /**< width over height */
    float near_plane;         /**< distance from the eye to the near clipping plane */
    float far_plane;          /**< distance from the eye to the far clipping plane */
    int width;                /**< of the viewport, in pixels */
    int height;               /**< of the viewport, in pixels */
} KYREL_VIEW;

KYREL_STATIC_ASSERT(sizeof(KYREL_CAMERA) == 28, camera_is_28_bytes);
KYREL_STATIC_ASSERT(sizeof(KYREL_VIEW) == 60, view_is_60_bytes);

/* ---------------------------------------------------------------------------------------------------------
 * Records of particle types: tail settings, actions and user variables
 */

/** The kinds of a user variable: KYREL_VARIABLE::kind. */
enum {
    KYREL_VARIABLE_BOOL = 0,    /**< true or false, in the first byte of the value */
    KYREL_VARIABLE_INT = 1,     /**< a 32-bit int */
    KYREL_VARIABLE_FLOAT = 2,   /**< a 32-bit float */
    KYREL_VARIABLE_STRING = 3,  /**< a zero-terminated text, by pointer */
    KYREL_VARIABLE_DIAGRAM = 4, /**< a value drawn from a range that changes over the emitter's time */
};

/** What a particle type does when its emitter is moved with a tail (Kyrel_SetEmitterPositionWithTail). */
typedef struct KYREL_TAIL {
    int existing_particles; /**< particles there before the move: 0 spread along the tail, 1 deleted, 2 moved
                               with the emitter, 3 kept in their place, 4 kept in their place only when the
                               emitter does not move its particles; any other value acts as 3 */
    float particle_factor;  /**< multiplies the number of particles the type's number curve gives */
    int particle_count;     /**< a fixed number of tail particles; 0 takes it from the number curve */
    float distance_unit;    /**< above 0: factor and count are multiplied by the move's length over this */
    float step;             /**< distance between tail particles; 0 derives it from the count */
    bool random_placement;  /**< tail particles at random points of the tail, unless a step is set */
    bool without_parent;    /**< born as if the type had no parent type, at random birth angles */
    bool along_the_tail;    /**< each tail particle heads along the tail */
    float curve_position;   /**< per cent at which the type's curves are read for the tail; outside 0..100
                               the emitter's own position is used */
    float age_from;         /**< per cent: tail particles are born already aged by a per cent between these */
    float age_to;           /**< the upper end of that range, in per cent */
    float size_at_head;     /**< size at the new position; with size_at_end, 0 and 0 keep the type's size */
    float size_at_end;      /**< size at the old position */
    bool after_the_end;     /**< the type also makes a tail once the emitter is past its end or interrupted */
} KYREL_TAIL;

/** One action of a particle type: what its particles do when an event happens to them. */
typedef struct KYREL_ACTION {
    int event;                    /**< 0 creation, 1 destruction, 2 existence, 3 obstacle, 4 magnet, 5 wind */
    int source;                   /**< handle of the obstacle, magnet emitter or wind; 0 for events 0 to 2 */
    int action;                   /**< what the particle does: 0 report the event (every event but wind), 1 die and
                                      2 stop (obstacle and magnet), 3 bounce off an obstacle or be pushed by a wind
                                      by `factor`, or be pulled by a magnet (obstacle, magnet, wind), 4 give birth
                                      (destruction, obstacle, magnet), 5 have a particle of the magnet's source type
                                      born where it arrives (magnet); other pairs are refused */
    float factor;                 /**< bounce or push factor of action 3 */
    int magnet_source_type;       /**< particle type of a magnet emitter; -1 for any */
    int magnet_kind;              /**< how the magnet picks the point it draws a particle to, for action 3 of event
                                      4: 0 along any of its source's birth directions, 1 along the one towards the
                                      particle, 2 along the one away from it */
    int magnet_radius;            /**< how far the pull reaches, in world units */
    float magnet_centre_strength; /**< the pull at the magnet, in units per second */
    float magnet_radius_strength; /**< the pull at its reach; in between it runs in a straight line */
    int spawn_emitter;            /**< handle of the emitter to give birth in; below 1 for the particle's own */
    int spawn_type;               /**< particle type born; -1 for none */
    int spawn_kind;               /**< how the born particles take their direction: 0 drawn in their own range, 1
                                      along the direction the event hands over, 2 against it */
    float inherited[8];           /**< values passed to born particles, -1.0 for those not inherited: angle, size,
                                      velocity, weight, spin, angular velocity, motion randomness, visibility */
} KYREL_ACTION;

/** A user variable of an emitter or particle type. Its value follows the kind with nothing between them:
 *  the first byte of `value` holds a bool, or its first four bytes an int or a float (diagrams give a
 *  float), or its bytes a pointer to the string. Name and string are owned by the variable and live as
 *  long as its emitter. */
#pragma pack(push, 4)
typedef struct KYREL_VARIABLE {
    const char* name;       /**< at 0: the variable's name */
    int kind;               /**< at 8: KYREL_VARIABLE_* */
    unsigned char value[8]; /**< at 12: the value, as the kind says; packed to 4, so no gap after the kind */
} KYREL_VARIABLE;
#pragma pack(pop)

KYREL_STATIC_ASSERT(sizeof(KYREL_TAIL) == 48, tail_is_48_bytes);
KYREL_STATIC_ASSERT(sizeof(KYREL_ACTION) == 80, action_is_80_bytes);
#if UINTPTR_MAX == UINT64_MAX
KYREL_STATIC_ASSERT(sizeof(KYREL_VARIABLE) == 20, variable_is_20_bytes);
#endif

/* ---------------------------------------------------------------------------------------------------------
 * Records of emitters and particles
 */

/** A particle as the host walks it (Kyrel_GetNextParticle). */
typedef struct KYREL_PARTICLE {
    float x;           /**< position, in the host's axes */
    float y;           /**< position, in the host's axes */
    float z;           /**< position, in the host's axes */
    float size;        /**< width of its quad */
    float size_factor; /**< height over width: 1.0 for a square particle */
    float angle;       /**< in degrees */
    uint32_t colour;   /**< alpha, blue, green and red, from the most significant byte */
} KYREL_PARTICLE;

/** The whole stored state of a particle, of which KYREL_PARTICLE is the start. Positions are relative to the
 *  emitter, or to the parent particle while the particle is attached to one. */
typedef struct KYREL_PARTICLE_EX {
    float x;                          /**< as in KYREL_PARTICLE */
    float y;                          /**< as in KYREL_PARTICLE */
    float z;                          /**< as in KYREL_PARTICLE */
    float size;                       /**< as in KYREL_PARTICLE */
    float size_factor;                /**< as in KYREL_PARTICLE */
    float angle;                      /**< as in KYREL_PARTICLE */
    uint32_t colour;                  /**< as in KYREL_PARTICLE */
    uint32_t life_left;               /**< in milliseconds; 0 for a slot that holds no particle */
    struct KYREL_PARTICLE_EX* parent; /**< the particle it is attached to, or null */
    float emitter_rotation;           /**< degrees it has turned about the emitter */
    uint32_t flags;                   /**< the library's own */
    KYREL_QUATERNION orientation;     /**< its 3D orientation */
} KYREL_PARTICLE_EX;

/** What happened to a particle: KYREL_EVENT::kind. */
typedef enum KYREL_EVENT_ENUM {
    KYREL_EVENT_CREATION = 0,    /**< a particle was born */
    KYREL_EVENT_DESTRUCTION = 1, /**< a particle died */
    KYREL_EVENT_EXISTENCE = 2,   /**< a step of a living particle */
    KYREL_EVENT_COLLISION = 3,   /**< a hit on an obstacle */
    KYREL_EVENT_MAGNET = 4,      /**< a magnet's pull */
    KYREL_EVENT_WIND = 5,        /**< a wind's push */
} KYREL_EVENT_ENUM;

/** One event of the last update (Kyrel_GetNextEvent). Positions are world positions in the host's axes. */
typedef struct KYREL_EVENT {
    int kind;                /**< a KYREL_EVENT_ENUM */
    uint32_t particle;       /**< the particle's descriptor, for the Kyrel_Particle* calls; 0 names none */
    KYREL_POSITION position; /**< where it was: before the step for existence and magnet events */
    KYREL_POSITION second;   /**< existence and magnet: the position after the step; collision: the hit point;
                                the position again for the other kinds */
    KYREL_POSITION third;    /**< collision: the direction the particle leaves in; zero for the other kinds */
} KYREL_EVENT;

/** Kinds of birth-place limiter: KYREL_LIMITER::type. */
enum {
    KYREL_LIMITER_NONE = 0,      /**< births anywhere */
    KYREL_LIMITER_RECTANGLE = 1, /**< inside a rectangle */
    KYREL_LIMITER_CIRCLE = 2,    /**< inside a circle */
    KYREL_LIMITER_BOX = 3,       /**< inside a box; 3D emitters only, which every loaded emitter is */
    KYREL_LIMITER_SPHERE = 4,    /**< inside a sphere; 3D emitters only, which every loaded emitter is */
};

/** A zone outside which an emitter's new particles are not born. */
typedef struct KYREL_LIMITER {
    int type;                /**< KYREL_LIMITER_* */
    KYREL_POSITION position; /**< the zone's corner (rectangle, box) or centre (circle, sphere) */
    KYREL_POSITION size;     /**< width, height and depth of a rectangle or box */
    float radius;            /**< of a circle or sphere */
} KYREL_LIMITER;

/** An axis-aligned box: its smallest and largest corner. */
typedef struct KYREL_BBOX {
    KYREL_POSITION minimum; /**< the smallest corner */
    KYREL_POSITION maximum; /**< the largest corner */
} KYREL_BBOX;

/** One key of an emitter's position, scale, rotation or opacity track, or of a particle type's path. Each kind
 *  uses its own fields. */
typedef struct KYREL_KEY {
    double time;               /**< in milliseconds */
    KYREL_POSITION position;   /**< position keys */
    KYREL_POSITION handle_in;  /**< position keys: the curve's handles, relative to the key */
    KYREL_POSITION handle_out; /**< position keys: the handle towards the next key */
    float scale;               /**< scale keys */
    int turns;                 /**< rotation keys: whole turns on top of the rotation */
    KYREL_QUATERNION rotation; /**< rotation keys */
    float opacity;             /**< opacity keys */
} KYREL_KEY;

/** The orientation of a locked particle type's quads. */
typedef struct KYREL_ORIENTATION {
    int mode; /**< 0 to 8: modes 0 and 5 are bound to the x axis, 1 and 6 to y, 2 and 7 to z, 3 and 8 to the
                 vector below, 4 to no axis; the file alone can set 9, which follows each particle's motion */
    float x;  /**< the vector of modes 3 and 8, in the host's axes; 0 for the others */
    float y;  /**< the vector of modes 3 and 8 */
    float z;  /**< the vector of modes 3 and 8 */
} KYREL_ORIENTATION;

/** Properties of one particle, for Kyrel_ParticleGetProperty and Kyrel_ParticleSetProperty. Apart from angle
 *  and size, each reads as its value now, at the particle's point of life. */
enum {
    KYREL_PROPERTY_ANGLE = 0,             /**< degrees */
    KYREL_PROPERTY_SIZE = 1,              /**< the width of its quad */
    KYREL_PROPERTY_VELOCITY = 2,          /**< its speed */
    KYREL_PROPERTY_WEIGHT = 3,            /**< how fast it falls */
    KYREL_PROPERTY_SPIN = 4,              /**< how fast its angle turns, in degrees per second */
    KYREL_PROPERTY_ANGULAR_VELOCITY = 5,  /**< how fast it circles about the emitter */
    KYREL_PROPERTY_MOTION_RANDOMNESS = 6, /**< how far its motion wanders at random */
    KYREL_PROPERTY_VISIBILITY = 7,        /**< per cent */
    KYREL_PROPERTY_COUNT = 8,             /**< the number of properties */
};

/** Loop modes of an emitter: Kyrel_SetLoopMode. */
enum {
    KYREL_LOOP_RESTART = 0,  /**< at the second interval mark creation stops, and the emitter starts again */
    KYREL_LOOP_INTERVAL = 1, /**< at the second mark the clock jumps back to the first */
    KYREL_LOOP_HOLD = 2,     /**< the clock holds at the second mark */
};

KYREL_STATIC_ASSERT(sizeof(KYREL_PARTICLE) == 28, particle_is_28_bytes);
KYREL_STATIC_ASSERT(sizeof(KYREL_EVENT) == 44, event_is_44_bytes);
KYREL_STATIC_ASSERT(sizeof(KYREL_LIMITER) == 32, limiter_is_32_bytes);
KYREL_STATIC_ASSERT(sizeof(KYREL_BBOX) == 24, bbox_is_24_bytes);
KYREL_STATIC_ASSERT(sizeof(KYREL_KEY) == 72, key_is_72_bytes);
KYREL_STATIC_ASSERT(sizeof(KYREL_ORIENTATION) == 16, orientation_is_16_bytes);
#if UINTPTR_MAX == UINT64_MAX
KYREL_STATIC_ASSERT(sizeof(KYREL_PARTICLE_EX) == 64, particle_ex_is_64_bytes);
#endif

/* ---------------------------------------------------------------------------------------------------------
 * Records of obstacles and winds
 */

/** A straight piece between two points. */
typedef struct KYREL_SEGMENT {
    KYREL_POSITION start; /**< where it starts */
    KYREL_POSITION end;   /**< where it ends */
} KYREL_SEGMENT;

/** A triangle of an obstacle or model: its corners A, B and C. */
typedef struct KYREL_TRIANGLE {
    KYREL_POSITION a; /**< the first corner */
    KYREL_POSITION b; /**< the second corner */
    KYREL_POSITION c; /**< the third corner */
} KYREL_TRIANGLE;

/** Shapes of an obstacle: KYREL_OBSTACLE::type. */
enum {
    KYREL_OBSTACLE_SPHERE = 3,    /**< a ball of `radius` about the obstacle's position */
    KYREL_OBSTACLE_TRIANGLES = 4, /**< `triangle_count` triangles, relative to the obstacle's position */
};

/** The shape of an obstacle, as the host describes it. */
typedef struct KYREL_OBSTACLE {
    int type;                  /**< KYREL_OBSTACLE_* */
    float radius;              /**< a sphere's */
    int triangle_count;        /**< read for a triangle list only */
    KYREL_TRIANGLE* triangles; /**< triangle_count triangles, in the host's axes; read for a triangle list only */
} KYREL_OBSTACLE;

/** A wind: the direction it blows in and its strength. */
typedef struct KYREL_WIND {
    float x;        /**< direction, in the host's axes */
    float y;        /**< direction, in the host's axes */
    float z;        /**< direction, in the host's axes */
    float velocity; /**< how hard it blows */
} KYREL_WIND;

/** Kinds of physics object: the `kind` of Kyrel_DestroyPhysicObject and its siblings. Kyrel_GetAttachedPhysicObjects
 *  also counts magnets. */
enum {
    KYREL_PHYSIC_OBSTACLE = 0, /**< an obstacle */
    KYREL_PHYSIC_WIND = 1,     /**< a wind */
    KYREL_PHYSIC_MAGNET = 2,   /**< attachments only: a magnet is another emitter's particle type */
};

KYREL_STATIC_ASSERT(sizeof(KYREL_SEGMENT) == 24, segment_is_24_bytes);
KYREL_STATIC_ASSERT(sizeof(KYREL_TRIANGLE) == 36, triangle_is_36_bytes);
KYREL_STATIC_ASSERT(sizeof(KYREL_WIND) == 16, wind_is_16_bytes);
#if UINTPTR_MAX == UINT64_MAX
KYREL_STATIC_ASSERT(sizeof(KYREL_OBSTACLE) == 24, obstacle_is_24_bytes);
#endif

/* ---------------------------------------------------------------------------------------------------------
 * Records of drawing: render arrays, portions, render states, materials and atlas changes
 */

/** Vertex attributes present: KYREL_VERTEX_FORMAT::flags. */
enum {
    KYREL_VERTEX_COLOUR = 1,         /**< one colour word per vertex */
    KYREL_VERTEX_NORMAL = 2,         /**< three floats per vertex */
    KYREL_VERTEX_TANGENT = 4,        /**< a tangent and a binormal, three floats each */
    KYREL_VERTEX_PACKED_TEXTURE = 8, /**< texture coordinates packed four floats to an array */
};

/** Which vertex attributes the prepared arrays hold. */
typedef struct KYREL_VERTEX_FORMAT {
    uint32_t flags;    /**< KYREL_VERTEX_* */
    int texture_count; /**< coordinate sets; with KYREL_VERTEX_PACKED_TEXTURE single floats (two per set) */
} KYREL_VERTEX_FORMAT;

/** What Kyrel_PrepareRenderArrays gathered. With nothing to draw every count is 0 and `format` is left as it
 *  was. */
typedef struct KYREL_RENDERING_START {
    int particles;              /**< particles gathered: quads, ribbon pieces and meshes, once per particle */
    int arrays;                 /**< arrays to describe and set, 0 to arrays - 1, the index array among them (2
                                     when interleaved) */
    KYREL_VERTEX_FORMAT format; /**< the attributes present */
    int vertices;               /**< vertices of all arrays together */
    int indices;                /**< indices of the index array */
    int stages;                 /**< the most texture stages any portion binds */
} KYREL_RENDERING_START;

/** Kinds of array: KYREL_ARRAY_INFO::kind. */
enum {
    KYREL_ARRAY_INDICES = 0,  /**< 2- or 4-byte indices */
    KYREL_ARRAY_POSITION = 1, /**< 3 floats per vertex (a 2D entry is drawn in 3D once loaded): read element_size */
    KYREL_ARRAY_COLOUR = 2,   /**< one 32-bit colour per vertex, in the colour order asked for */
    KYREL_ARRAY_TEXTURE = 3,  /**< 2 floats per vertex for coordinate set `index` (packed: up to 4) */
    KYREL_ARRAY_NORMAL = 4,   /**< 3 floats */
    KYREL_ARRAY_TANGENT = 5,  /**< 3 floats */
    KYREL_ARRAY_BINORMAL = 6, /**< 3 floats */
    KYREL_ARRAY_VERTEX = 7,   /**< every attribute interleaved, the position first */
};

/** One array the host allocates. The library writes its elements `first` to `end` - 1 only, element v at
 *  the array's memory plus v times the stride, so the memory must hold `end` elements. */
typedef struct KYREL_ARRAY_INFO {
    int kind;         /**< KYREL_ARRAY_* */
    int index;        /**< the coordinate set of a texture array; 0 for the others */
    int end;          /**< first + count */
    int element_size; /**< in bytes */
    int first;        /**< first vertex (or index) written */
    int count;        /**< vertices (or indices) written */
} KYREL_ARRAY_INFO;

/** Byte orders of vertex colours, for Kyrel_PrepareRenderArrays, as read from the most significant byte of
 *  the 32-bit colour word. */
enum {
    KYREL_COLOUR_ABGR = 0, /**< alpha, blue, green, red: the particles' own order */
    KYREL_COLOUR_ARGB = 1, /**< alpha, red, green, blue */
    KYREL_COLOUR_BGRA = 2, /**< blue, green, red, alpha */
    KYREL_COLOUR_RGBA = 3, /**< red, green, blue, alpha */
};

/** One portion: a run of indices drawn with one material and one render state. */
typedef struct KYREL_PORTION {
    int first;    /**< the first index, the sum of the counts handed out before */
    int count;    /**< indices to draw */
    int material; /**< the Kyrel_GetMaterial index of the portion, or -1 while the host does not draw by
                     material */
} KYREL_PORTION;

/** Kinds of render-state change: KYREL_RENDER_STATE::kind, and the index into Kyrel_SetRenderStateFilter's
 *  array. A `stage` of -1 concerns no single texture stage. */
enum {
    KYREL_STATE_BLENDING = 0,         /**< value: a KYREL_BLEND_* */
    KYREL_STATE_STAGE_COUNT = 1,      /**< value: the number of texture stages */
    KYREL_STATE_TEXTURE = 2,          /**< value: the atlas page bound to the stage */
    KYREL_STATE_STAGE_VALUE_A = 3,    /**< the stage's first setting, as its material gives it */
    KYREL_STATE_STAGE_VALUE_B = 4,    /**< the stage's second setting */
    KYREL_STATE_COLOUR_OPERATION = 5, /**< the stage's colour combiner, 0 to 5 (-1: a shader's) */
    KYREL_STATE_COLOUR_ARGUMENT1 = 6, /**< its first argument */
    KYREL_STATE_COLOUR_ARGUMENT2 = 7, /**< its second argument */
    KYREL_STATE_ALPHA_OPERATION = 8,  /**< the stage's alpha combiner, 0 to 5 (-1: a shader's) */
    KYREL_STATE_ALPHA_ARGUMENT1 = 9,  /**< its first argument */
    KYREL_STATE_ALPHA_ARGUMENT2 = 10, /**< its second argument */
    KYREL_STATE_DEPTH_TEST = 11,      /**< value 1 on, 0 off */
    KYREL_STATE_DEPTH_WRITE = 12,     /**< value 1 on, 0 off */
    KYREL_STATE_OPACITY_UNSET = 13,   /**< value -1: forget the opacity mode before the next change */
    KYREL_STATE_NOT_OPAQUE = 14,      /**< value 1 for a blended portion, 0 for an opaque one */
    KYREL_STATE_RESERVED_15 = 15,     /**< never reported */
    KYREL_STATE_RESERVED_16 = 16,     /**< never reported */
    KYREL_STATE_KIND_COUNT = 17,      /**< the number of kinds */
};

/** One render-state change, to apply before drawing the portion it belongs to. */
typedef struct KYREL_RENDER_STATE {
    int kind;  /**< KYREL_STATE_* */
    int value; /**< the new value, as the kind says */
    int stage; /**< the texture stage, or -1 */
} KYREL_RENDER_STATE;

/** Blending modes: KYREL_MATERIAL::blending and the value of a KYREL_STATE_BLENDING change. */
enum {
    KYREL_BLEND_NORMAL = 0,  /**< alpha blended */
    KYREL_BLEND_ADD = 1,     /**< added to what is drawn */
    KYREL_BLEND_OPACITY = 2, /**< opaque; masked materials report this too */
};

/** One texture stage of a material. */
typedef struct KYREL_MATERIAL_STAGE {
    int value_a;          /**< the stage's first setting, as its material gives it */
    int value_b;          /**< its second setting */
    int colour_operation; /**< 0 to 5; -1 where a shader program combines */
    int colour_argument1; /**< its first argument */
    int colour_argument2; /**< its second argument */
    int alpha_operation;  /**< 0 to 5; -1 where a shader program combines */
    int alpha_argument1;  /**< its first argument */
    int alpha_argument2;  /**< its second argument */
} KYREL_MATERIAL_STAGE;

/** Bits of KYREL_MATERIAL::flags. */
enum {
    KYREL_MATERIAL_NOT_ADDITIVE = 1, /**< the blending relies on the pictures' alpha: normal, and masked */
    KYREL_MATERIAL_DEPTH_WRITE = 2,  /**< writes depth; only while the z-buffer is enabled */
    KYREL_MATERIAL_BLENDED = 4,      /**< blended (normal or add); only while the z-buffer is enabled */
};

/** Bits of KYREL_MATERIAL::vertex_flags. */
enum {
    KYREL_MATERIAL_VERTEX_COLOUR = 1, /**< its vertices have colours */
};

/** One material of the list the host draws by (Kyrel_GetMaterial). */
typedef struct KYREL_MATERIAL {
    int blending;                       /**< a KYREL_BLEND_* */
    int stage_count;                    /**< entries of `stages` */
    const KYREL_MATERIAL_STAGE* stages; /**< owned by the library, valid while the library is loaded */
    int flags;                          /**< KYREL_MATERIAL_* */
    int vertex_flags;                   /**< KYREL_MATERIAL_VERTEX_* */
    int texture_count;                  /**< texture-coordinate sets of its vertices */
} KYREL_MATERIAL;

/** Kinds of change the host is asked to make: KYREL_CHANGE_ATLAS::type. */
enum {
    KYREL_CHANGE_CREATE_PAGE = 0,     /**< make a texture page of width x height */
    KYREL_CHANGE_DELETE_PAGE = 1,     /**< drop page `index`; the pages above it move down by one */
    KYREL_CHANGE_LOAD_FRAME = 2,      /**< load the picture `data` into the rectangle of page `index` */
    KYREL_CHANGE_CLEAR_RECTANGLE = 3, /**< clear the rectangle of page `index` */
    KYREL_CHANGE_SHADER_PROGRAM = 4,  /**< a shader program was registered; only type and index are set */
};

/** One change of the host's textures. Fields a kind does not use are 0. Names and bytes are owned by the
 *  library and stay valid until the queue has been read to its end. */
typedef struct KYREL_CHANGE_ATLAS {
    int type;                  /**< KYREL_CHANGE_* */
    int index;                 /**< the page (a shader change: the program's index) */
    int emitter;               /**< the emitter whose frames caused the change; 0 for the deletes of a build */
    int x;                     /**< a load or a clear: the rectangle's left edge on the page, in pixels */
    int y;                     /**< its top edge */
    int width;                 /**< a create: the page's size; a load or a clear: the rectangle's */
    int height;                /**< likewise */
    const char* file_name;     /**< a load: the picture's name; the create of a static page: the atlas picture's */
    const char* path;          /**< the same picture's path */
    uint32_t data_length;      /**< a load: the bytes of the picture file */
    const unsigned char* data; /**< a load: the data_length bytes of the picture file */
    uint32_t static_id;        /**< creates and deletes of a static page: the effect file's ID; the delete of another
                                  page: all ones */
} KYREL_CHANGE_ATLAS;

/** Describes one registered shader program (the index of a KYREL_CHANGE_SHADER_PROGRAM change). No exported
 *  function fills it: the record is declared so that host and library share its layout. The texts are owned
 *  by the library's program registry, which keeps them until the library is unloaded. */
typedef struct KYREL_SHADER {
    const char* names;           /**< one line per merged technique: its number from 1, ". ", its shader's name */
    const char* comments;        /**< the same lines with each shader's comment */
    const char* text;            /**< the program text */
    int length;                  /**< of the text, in bytes */
    int stage;                   /**< 0 vertex program, 1 pixel program; -1 when there is no such program */
    const char* profile_name;    /**< null: programs carry no profile */
    const char* profile_options; /**< null likewise */
    int profile_language;        /**< -2 when there is no such program */
} KYREL_SHADER;

/** Kinds of value a shader uniform holds: KYREL_UNIFORM::kind. */
enum {
    KYREL_UNIFORM_BOOL = 0,    /**< true or false */
    KYREL_UNIFORM_INT = 1,     /**< 32-bit ints */
    KYREL_UNIFORM_FLOAT = 2,   /**< 32-bit floats */
    KYREL_UNIFORM_TEXTURE = 3, /**< a texture the program samples */
};

/** One value a merged shader program reads that the host must supply. No exported function hands these
 *  out; the record is declared so that host and library share its layout. */
typedef struct KYREL_UNIFORM {
    int program;      /**< the program's registry index */
    const char* name; /**< the name the program text declares; owned by the library */
    const char* path; /**< where the value sits in the effect's shader library */
    int kind;         /**< KYREL_UNIFORM_* */
    int field_count;  /**< values of the kind; 0 for a texture the host binds itself */
    int byte_size;    /**< bytes at `data`: 4 per field, one per field of a bool */
    const void* data; /**< the value's bytes, kept up to date by the library; for a texture the host binds,
                         the sampler register in place of an address */
    int host_value;   /**< the host's own: -1 until the host sets it */
    void* host_data;  /**< the host's own: null until the host sets it */
} KYREL_UNIFORM;

KYREL_STATIC_ASSERT(sizeof(KYREL_VERTEX_FORMAT) == 8, vertex_format_is_8_bytes);
KYREL_STATIC_ASSERT(sizeof(KYREL_RENDERING_START) == 28, rendering_start_is_28_bytes);
KYREL_STATIC_ASSERT(sizeof(KYREL_ARRAY_INFO) == 24, array_info_is_24_bytes);
KYREL_STATIC_ASSERT(sizeof(KYREL_PORTION) == 12, portion_is_12_bytes);
KYREL_STATIC_ASSERT(sizeof(KYREL_RENDER_STATE) == 12, render_state_is_12_bytes);
KYREL_STATIC_ASSERT(sizeof(KYREL_MATERIAL_STAGE) == 32, material_stage_is_32_bytes);
#if UINTPTR_MAX == UINT64_MAX
KYREL_STATIC_ASSERT(sizeof(KYREL_MATERIAL) == 32, material_is_32_bytes);
KYREL_STATIC_ASSERT(sizeof(KYREL_CHANGE_ATLAS) == 72, change_atlas_is_72_bytes);
KYREL_STATIC_ASSERT(sizeof(KYREL_SHADER) == 56, shader_is_56_bytes);
KYREL_STATIC_ASSERT(sizeof(KYREL_UNIFORM) == 64, uniform_is_64_bytes);
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---------------------------------------------------------------------------------------------------------
 * Version, teardown, axes and text conversion
 */

/** The library's version text, "Kyrel Particles API 3D 3.34". Owned by the library; the same pointer on every
 *  call, valid until the library is unloaded. */
KYREL_API const char* Kyrel_GetVersion(void);

/** Closes every stream, unloads every emitter, destroys every obstacle and wind and closes every file. Later
 *  calls work on fresh, empty registries. The axis convention and the global switches are kept. */
KYREL_API void Kyrel_DestroyAll(void);

/** Sets the host's axis convention, 0 to KYREL_AXIS_COUNT - 1 (0 at load: the library's own axes).
 *  @return KYREL_RESULT_SUCCESS, or KYREL_RESULT_ERROR for a value out of range (the convention is kept). */
KYREL_API int Kyrel_SetAxis(int convention);

/** @return the current axis convention. */
KYREL_API int Kyrel_GetAxis(void);

/* The six converters take a zero-terminated text and answer the converted text, zero-terminated, in a buffer
 * the library owns: it stays valid until the next conversion to the same code-unit width or Kyrel_DestroyAll,
 * so copy it before either. Conversion is lenient: an unpaired UTF-16 surrogate is passed on as a value of its
 * own, and a UTF-32 surrogate or value beyond U+10FFFF becomes U+FFFD in UTF-16. Illegal UTF-8 (overlong forms,
 * encoded surrogates, values beyond U+10FFFF), a UTF-32 value beyond U+10FFFF on its way to UTF-8, a text that
 * ends inside a character, and null answer null. */

/** UTF-8 to UTF-16. */
KYREL_API uint16_t* Kyrel_UTF8to16(const char* source);
/** UTF-8 to UTF-32. */
KYREL_API uint32_t* Kyrel_UTF8to32(const char* source);
/** UTF-16 to UTF-8. */
KYREL_API const char* Kyrel_UTF16to8(uint16_t* source);
/** UTF-16 to UTF-32. */
KYREL_API uint32_t* Kyrel_UTF16to32(uint16_t* source);
/** UTF-32 to UTF-8. */
KYREL_API const char* Kyrel_UTF32to8(uint32_t* source);
/** UTF-32 to UTF-16. */
KYREL_API uint16_t* Kyrel_UTF32to16(uint32_t* source);

/* ---------------------------------------------------------------------------------------------------------
 * Streams: byte streams over files or memory, which the host reads, writes and positions, and from which it
 * can open effect files. The library owns every stream until Kyrel_StreamClose, Kyrel_StreamCloseAll or
 * Kyrel_DestroyAll.
 */

/** Opens the file at `path` in a KYREL_STREAM_* mode: reading, writing (which empties it) or appending.
 *  @return a new stream handle, or 0 when the file cannot be opened in that mode. */
KYREL_API int Kyrel_StreamOpenFile(const char* path, int mode);

/** Opens a stream over memory. KYREL_STREAM_READ borrows the host's block of `length` bytes (which must stay
 *  alive while the stream reads it; a length of 0 sets no bound). KYREL_STREAM_WRITE starts an empty buffer of
 *  the library's and takes no data. KYREL_STREAM_APPEND copies the `length` bytes into such a buffer and
 *  writes after them; without data it is KYREL_STREAM_WRITE.
 *  @return a new stream handle, or 0 for a mode out of range or data given for writing. */
KYREL_API int Kyrel_StreamOpenMemory(void* data, uint32_t length, int mode);

/** Closes and deletes a stream. An effect file opened from it stops reading from it.
 *  @return KYREL_RESULT_SUCCESS, or KYREL_RESULT_ERROR when nothing is open under the handle. */
KYREL_API int Kyrel_StreamClose(int stream);

/** Closes every stream. */
KYREL_API void Kyrel_StreamCloseAll(void);

/** @return the stream's length in bytes, or 0 for a bad handle. */
KYREL_API uint32_t Kyrel_StreamGetLength(int stream);

/** @return the stream's position in bytes from its start, or 0 for a bad handle. */
KYREL_API uint32_t Kyrel_StreamGetPosition(int stream);

/** Moves the position of a stream in read mode; elsewhere nothing moves. A memory stream of known length
 *  stops at its end. @return KYREL_RESULT_SUCCESS, or KYREL_RESULT_ERROR for a bad handle. */
KYREL_API int Kyrel_StreamSetPosition(int stream, uint32_t position);

/** Writes `size` bytes from `data` to a stream in write or append mode.
 *  @return the number of bytes written: 0 in read mode, for a bad handle or for null data. */
KYREL_API uint32_t Kyrel_StreamWrite(int stream, const void* data, uint32_t size);

/** Reads up to `size` bytes into `buffer` from a stream in read mode.
 *  @return the number of bytes read: fewer at the end, 0 in another mode, for a bad handle or a null buffer. */
KYREL_API uint32_t Kyrel_StreamRead(int stream, void* buffer, uint32_t size);

/** @return the stream's KYREL_STREAM_* mode, or KYREL_RESULT_ERROR for a bad handle. */
KYREL_API int Kyrel_StreamGetMode(int stream);

/** Switches a stream's mode. A file stream reopens its file (writing empties it, reading starts at its
 *  beginning); a memory stream goes to its end to append, starts empty to write, and to its start to read.
 *  @return KYREL_RESULT_SUCCESS; KYREL_RESULT_ERROR for a bad handle, a mode out of range, the current mode,
 *  or a file that could not be reopened in the new mode. */
KYREL_API int Kyrel_StreamSetMode(int stream, int mode);

/** @return the path a file stream was opened with, owned by the stream; null for a memory stream, a stream whose
 *  file was closed or a bad handle. */
KYREL_API const char* Kyrel_StreamGetFileName(int stream);

/* ---------------------------------------------------------------------------------------------------------
 * Files and folders. The library owns every open file until Kyrel_CloseFile, Kyrel_CloseAllFiles or
 * Kyrel_DestroyAll. One file is open per file ID: opening a file whose ID is already open gives the open
 * file's handle. The materials, meshes and backgrounds of a file ID are read once and kept until
 * Kyrel_DestroyAll, so a file opened again after it was closed takes them as they were.
 */

/** Opens the effect file at `path`; the file stays open on disk, and emitters are read from it, until it is
 *  closed.
 *  @return a file handle (at least 1), or the handle of the open file with the same ID (the new one is
 *  discarded); KYREL_RESULT_ERROR when the path cannot be opened, holds no effect file, or its header, index or
 *  sections are damaged; KYREL_RESULT_UNSUPPORTED for a file of an editor version no longer accepted or without
 *  a folder and emitter index. */
KYREL_API int Kyrel_OpenFile(const char* path);

/** Opens an effect file from a block of the host's memory, which must stay unchanged and in place while the
 *  file is open. The block's length is not given, so the library reads as far as the file's own offsets and
 *  counts take it: hand it only whole files you trust, and open other bytes through Kyrel_StreamOpenMemory and
 *  Kyrel_OpenStream, which know where the bytes end.
 *  @return as Kyrel_OpenFile; KYREL_RESULT_ERROR for null. */
KYREL_API int Kyrel_OpenFileInMemory(const void* image);

/** Opens the effect file held by a host stream, reading from the stream's position; the file's offsets count
 *  from the stream's start. The file reads emitters from the stream while it is open and closes it (without
 *  releasing it) when it is closed; a stream the host closes first leaves the file without one. A stream that
 *  served another open file serves only the new one.
 *  @return a file handle; KYREL_RESULT_ERROR for every other outcome (a bad stream handle, a refused file, a
 *  file with the same ID already open), after which the stream is closed but stays registered. */
KYREL_API int Kyrel_OpenStream(int stream);

/** Closes a file and the stream it reads from (a host stream is closed and stays registered). Texts the file
 *  handed out become invalid.
 *  @return KYREL_RESULT_SUCCESS, or KYREL_RESULT_ERROR when nothing is open under the handle. */
KYREL_API int Kyrel_CloseFile(int file);

/** Closes every open file. */
KYREL_API void Kyrel_CloseAllFiles(void);

/** @return the path of the file's current folder: "//" for the root, else "//" followed by each folder's name
 *  and '/' from the root down. Owned by the file; valid until the next call for the file or its close. Null
 *  for a bad handle. */
KYREL_API const char* Kyrel_GetCurrentFolder(int file);

/** Makes the folder at `path` the file's current folder. ".." goes up one folder (not above the root), "//"
 *  and a null path go to the root, the empty text stays.
 *  @return KYREL_RESULT_SUCCESS, or KYREL_RESULT_ERROR for a folder that does not exist (the current folder
 *  stays) or a bad handle. */
KYREL_API int Kyrel_SetCurrentFolder(int file, const char* path);

/** Starts a search of the current folder's children, in file order, for folders, emitter entries or both (a
 *  KYREL_SEARCH_* mode, or 0 for both) and fills `search` with the first one found.
 *  @return its name (owned by the file, valid until it is closed), or null when there is none, for a mode out
 *  of range (the record is left as it was) and for a bad handle. */
KYREL_API const char* Kyrel_FindFirst(int file, KYREL_FIND_DATA* search, int mode);

/** Carries a search on and fills `search` with the next child found.
 *  @return its name, or null at the end, for a record this file did not start, and for a bad handle. */
KYREL_API const char* Kyrel_FindNext(int file, KYREL_FIND_DATA* search);

/** @return the last component of the path the file was opened under, owned by the file; the empty text for a
 *  file opened from memory or a memory stream; null for a bad handle. */
KYREL_API const char* Kyrel_GetFileName(int file);

/** @return true when the file carries its textures and names no static atlas; false for a bad handle. */
KYREL_API bool Kyrel_HasTextures(int file);

/** @return the number of static atlases the file was built for; 0 for a bad handle. */
KYREL_API int Kyrel_GetStaticAtlasCount(int file);

/** Fills `out` with static atlas `index` (0 to Kyrel_GetStaticAtlasCount - 1) of the file.
 *  @return KYREL_RESULT_SUCCESS, or KYREL_RESULT_ERROR for an index out of range, a null record or a bad
 *  handle (the record is left as it was). */
KYREL_API int Kyrel_GetStaticAtlas(int file, int index, KYREL_STATIC_ATLAS* out);

/* ---------------------------------------------------------------------------------------------------------
 * Cameras and views
 */

/** Reads the library camera: position and direction as they were set (at load: type KYREL_CAMERA_FOLLOW,
 *  position (0, 0, -1000), direction (0, 0, 1)).
 *  @return its type, or KYREL_RESULT_ERROR for a null record. */
KYREL_API int Kyrel_GetCamera(KYREL_CAMERA* out);

/** Sets the library camera. Setting the camera it already is changes nothing.
 *  @return KYREL_RESULT_SUCCESS; KYREL_RESULT_ERROR for a type out of range, a direction of length 0 where the
 *  type uses it, or a null record (the camera stays). */
KYREL_API int Kyrel_SetCamera(const KYREL_CAMERA* camera);

/** Fills `view` with the view of the emitter's camera at the emitter's current time, in the host's axes. An
 *  emitter bound to no camera of its file answers the view of its own orbit camera. Only 3D emitters have a
 *  view, and every loaded emitter is one.
 *  @return KYREL_RESULT_SUCCESS; KYREL_RESULT_UNSUPPORTED for the orbit camera's view; KYREL_RESULT_ERROR for
 *  a null record and a bad handle. */
KYREL_API int Kyrel_GetView(int emitter, KYREL_VIEW* view);

/* ---------------------------------------------------------------------------------------------------------
 * Emitters: loading, unloading, updating, timing and intervals.
 *
 * An emitter is loaded from an entry of an open file and lives until it is unloaded, whether or not its file
 * stays open. A folder entry loads as a folder emitter whose children (its leaves) get handles of their own;
 * they live and die with the folder. Settings given to a folder go to every leaf in order; getters read the
 * first leaf, unless a call says otherwise. A folder without children accepts every setting and changes
 * nothing. Times are in milliseconds.
 *
 * Every emitter is 3D once loaded: an entry authored in 2D is converted to 3D as it loads, and a duplicate is
 * 3D as its source is. What a call says of 2D emitters therefore never applies to a loaded emitter: the views
 * and orbit cameras are there, the sorting modes and limiters of 3D emitters are the ones taken, and a move
 * uses all three coordinates.
 */

/** Loads the entry at `path` (in the file's current folder unless it starts at the root) as an emitter.
 *  @return a new emitter handle, or 0 for a bad file handle, a path that names no entry, or an entry that
 *  cannot be read. */
KYREL_API int Kyrel_LoadEmitter(int file, const char* path);

/** Makes a copy of an emitter with the source's settings, which starts from the beginning of the effect at
 *  its next update and so replays the source from its seed; the copy outlives its source.
 *  @return a new emitter handle, or 0 for a bad handle or a folder's child. */
KYREL_API int Kyrel_DuplicateEmitter(int emitter);

/** Unloads an emitter; a folder takes its children with it. A particle-type lock held on it is released.
 *  @return KYREL_RESULT_SUCCESS, or KYREL_RESULT_ERROR for a bad handle or a folder's child. */
KYREL_API int Kyrel_UnloadEmitter(int emitter);

/** Unloads every emitter. */
KYREL_API void Kyrel_UnloadAllEmitters(void);

/** @return the number of leaves: 1 for an emitter, the number of children for a folder; 0 for a bad handle. */
KYREL_API int Kyrel_GetEmitterCount(int emitter);

/** @return the handle of leaf `index`: the emitter itself for index 0 of an emitter, a child of a folder; 0
 *  when there is no such leaf or for a bad handle. */
KYREL_API int Kyrel_GetEmitter(int emitter, int index);

/** @return true for a folder emitter; false for a bad handle. */
KYREL_API bool Kyrel_IsFolder(int emitter);

/** Advances an emitter by `milliseconds` and replaces the event queue with this update's events. A time that
 *  is not finite counts as 0.
 *  @return false once the effect has ended, and for a bad handle. */
KYREL_API bool Kyrel_Update(int emitter, double milliseconds);

/** Removes every particle at once; the emitter starts again from the beginning at its next update.
 *  @return KYREL_RESULT_SUCCESS, or KYREL_RESULT_ERROR for a bad handle. */
KYREL_API int Kyrel_Stop(int emitter);

/** Starts the emitter again from the beginning at its next update.
 *  @return KYREL_RESULT_SUCCESS, or KYREL_RESULT_ERROR for a bad handle. */
KYREL_API int Kyrel_Restart(int emitter);

/** Interrupts an emitter (`on`) or lets it go on: an interrupted emitter creates nothing more and ends when its
 *  last particle dies. @return KYREL_RESULT_SUCCESS, or KYREL_RESULT_ERROR for a bad handle. */
KYREL_API int Kyrel_SetInterrupt(int emitter, bool on);

/** @return whether the emitter is interrupted; false for a bad handle. */
KYREL_API bool Kyrel_IsInterrupt(int emitter);

/** @return the length of one fixed step of interpolation mode (1000 / the effect's steps per second), in
 *  milliseconds; for a folder, that of the child whose steps are shortest at its speed; 0.0 for a folder without
 *  children and for a bad handle. */
KYREL_API double Kyrel_GetUpdateTime(int emitter);

/** @return the emitter's place in its effect, in milliseconds from the start; 0.0 for a bad handle. */
KYREL_API double Kyrel_GetPosition(int emitter);

/** Moves the emitter to `milliseconds` from the start of its effect without creating what lies between.
 *  @return KYREL_RESULT_SUCCESS, or KYREL_RESULT_ERROR for a bad handle. */
KYREL_API int Kyrel_SetPosition(int emitter, double milliseconds);

/** @return the duration of the effect in milliseconds; 0.0 for a bad handle. */
KYREL_API double Kyrel_GetDuration(int emitter);

/** @return where the working interval starts, in milliseconds from the start of the effect (where loop mode
 *  1 returns to); 0.0 for a bad handle. */
KYREL_API double Kyrel_GetInterval1(int emitter);

/** Sets the start of the working interval, in milliseconds from the start of the effect.
 *  @return KYREL_RESULT_SUCCESS; KYREL_RESULT_ERROR for a value that is negative, not a number or after the
 *  interval's end in any leaf (then no leaf changes), and for a bad handle. */
KYREL_API int Kyrel_SetInterval1(int emitter, double milliseconds);

/** @return where the working interval ends, in milliseconds from the start of the effect; 0.0 for a bad
 *  handle. */
KYREL_API double Kyrel_GetInterval2(int emitter);

/** Sets the end of the working interval, in milliseconds from the start of the effect.
 *  @return KYREL_RESULT_SUCCESS; KYREL_RESULT_ERROR for a value that is negative, not a number, before the
 *  interval's start or after the duration in any leaf (then no leaf changes), and for a bad handle. */
KYREL_API int Kyrel_SetInterval2(int emitter, double milliseconds);

/** @return whether the emitter's clock is inside its working interval; false for a bad handle. */
KYREL_API bool Kyrel_InInterval(int emitter);

/** @return whether the working interval starts later than the beginning; false for a bad handle. */
KYREL_API bool Kyrel_IsInterval1(int emitter);

/* ---- state ---- */
/* An emitter's state (its clock and every live particle) can be saved and restored later into an emitter loaded
 * from the same entry of the same effect file; its place, direction and scale stay those of the emitter it is
 * restored into. A state that is refused after its first four bytes, the emitter's ID, leaves the emitter
 * starting again from the beginning with no particles. */

/** Runs the emitter from its beginning up to the start of its working interval before it is first shown, at
 *  `speed` times its own speed (at least 1), restarting it first. With a `cache` path the state reached is kept
 *  in that file, and a later call that finds the file takes the state from it without running.
 *  @return KYREL_RESULT_SUCCESS, also for an emitter that starts at its beginning (it is only restarted);
 *  KYREL_RESULT_ERROR for a bad handle, a cache file of another emitter or one that cannot be written whole
 *  (it is then removed), and when the emitter cannot get there (it has no speed, or it ends, starts again or
 *  stands still on the way). */
KYREL_API int Kyrel_EmitterToInterval1(int emitter, float speed, const char* cache);
/** Kyrel_EmitterToInterval1 with a stream as the cache: a stream that holds bytes is read at its position (a
 *  writing stream is first switched to reading, which starts it at its beginning); an empty one receives the
 *  state reached (a reading stream is switched to appending).
 *  @return as Kyrel_EmitterToInterval1; KYREL_RESULT_ERROR also for a bad stream handle. */
KYREL_API int Kyrel_EmitterToInterval1_Stream(int emitter, float speed, int stream);
/** Restores the state saved in the file at `path`.
 *  @return KYREL_RESULT_SUCCESS; KYREL_RESULT_ERROR for a bad handle, a file that does not open, the state of
 *  another emitter and a file that is cut short or damaged. */
KYREL_API int Kyrel_LoadArrayFromFile(int emitter, const char* path);
/** Saves the emitter's state into the file at `path`, replacing it.
 *  @return KYREL_RESULT_SUCCESS; KYREL_RESULT_ERROR for a bad handle, a file that does not open and one that
 *  could not be written whole (it is then removed). */
KYREL_API int Kyrel_SaveArrayToFile(int emitter, const char* path);
/** Restores a state from a stream at its position; a writing stream is first switched to reading.
 *  @return as Kyrel_LoadArrayFromFile; KYREL_RESULT_ERROR also for a bad stream handle. */
KYREL_API int Kyrel_LoadArrayFromStream(int emitter, int stream);
/** Appends the emitter's state to a stream; a reading stream is first switched to appending.
 *  @return KYREL_RESULT_SUCCESS; KYREL_RESULT_ERROR for a bad handle and when the stream did not take every
 *  byte. */
KYREL_API int Kyrel_SaveArrayToStream(int emitter, int stream);
/* ---- end of state ---- */

/** Reads the next event of the last update into `out`. The events of an update stay until the next update of
 *  any emitter.
 *  @return KYREL_RESULT_SUCCESS; KYREL_RESULT_ERROR when no event is left (the queue is emptied) or for a null
 *  record. */
KYREL_API int Kyrel_GetNextEvent(KYREL_EVENT* out);

/* ---------------------------------------------------------------------------------------------------------
 * Emitter settings. Every setter answers KYREL_RESULT_SUCCESS, or KYREL_RESULT_ERROR for a bad handle and for
 * what its text names; a getter answers the neutral value it names for a bad handle. "The emitter itself"
 * means the handle's own emitter: for a folder, the folder and not its leaves.
 */

/** @return whether the emitter itself steps its particles at a fixed rate and blends between the steps; false
 *  for a bad handle. */
KYREL_API bool Kyrel_IsInterpolationMode(int emitter);
/** Switches interpolation mode of the emitter itself. */
KYREL_API int Kyrel_SetInterpolationMode(int emitter, bool on);

/** @return whether the emitter draws a fresh seed at every start instead of replaying its own; false for a bad
 *  handle. */
KYREL_API bool Kyrel_IsRandomMode(int emitter);
/** Switches random mode; switching it on draws a new seed from the C library's rand() at once. */
KYREL_API int Kyrel_SetRandomMode(int emitter, bool on);

/** @return the loop mode (KYREL_LOOP_*), or KYREL_RESULT_ERROR for a bad handle. */
KYREL_API int Kyrel_GetLoopMode(int emitter);
/** Sets the loop mode, KYREL_LOOP_*; it is stored as given. */
KYREL_API int Kyrel_SetLoopMode(int emitter, int mode);

/** @return the colour mode (0 as authored, 1 tinted by the host, 2 white), or KYREL_RESULT_ERROR for a bad
 *  handle. */
KYREL_API int Kyrel_GetColorMode(int emitter);
/** Sets the colour mode: 0 draws the colours as authored, 1 tints them by Kyrel_SetTint, 2 draws them white. */
KYREL_API int Kyrel_SetColorMode(int emitter, int mode);

/** @return the host's tint as 0xRRGGBB, or KYREL_RESULT_ERROR (as an unsigned value) for a bad handle. */
KYREL_API uint32_t Kyrel_GetTint(int emitter);
/** Sets the tint of colour mode 1, 0xRRGGBB: colours move towards it by the tint strength. */
KYREL_API int Kyrel_SetTint(int emitter, uint32_t colour);

/** @return the tint strength in per cent, as it was set; 0.0 for a bad handle. */
KYREL_API float Kyrel_GetTintStrength(int emitter);
/** Sets the tint strength, in per cent: 0 leaves the colours, 100 paints them in the tint. */
KYREL_API int Kyrel_SetTintStrength(int emitter, float percent);

/** @return the scale of the emitter itself; 1.0 for a bad handle. */
KYREL_API float Kyrel_GetScale(int emitter);
/** Scales the emitter itself, its particles and its animated path.
 *  @return KYREL_RESULT_ERROR also for a scale that is not above 0 or not finite (nothing changes). */
KYREL_API int Kyrel_SetScale(int emitter, float scale);

/** @return the host's own value kept with the emitter; 0 for a bad handle. */
KYREL_API int Kyrel_GetData(int emitter);
/** Keeps a value of the host's with the emitter. */
KYREL_API int Kyrel_SetData(int emitter, int value);

/** @return the speed at which the emitter's effect was authored to play; 1.0 for a folder; 0.0 for a bad
 *  handle. */
KYREL_API float Kyrel_GetUpdateSpeed(int emitter);

/** @return the sorting mode; 0 for a bad handle. */
KYREL_API int Kyrel_GetSortingMode(int emitter);
/** Sets how particles are sorted for drawing: 0, 3 or 4, the modes of a 3D emitter, which every loaded
 *  emitter is. Others are refused, 1 and 2 among them: those are the modes of a 2D emitter. */
KYREL_API int Kyrel_SetSortingMode(int emitter, int mode);

/** @return the name of the emitter itself (of its template, or the folder's name), owned by the emitter and
 *  valid while it is loaded; null for a bad handle. */
KYREL_API const char* Kyrel_GetEmitterName(int emitter);

/** @return the birth shape of particle type `type` of the first leaf, the one it gives birth on for the types
 *  born on its particles, or with a negative `type` the shape the emitter creates on now; KYREL_RESULT_ERROR
 *  for a type out of range or one on whose particles nothing is born, an emitter that shows no particles of its
 *  own, a folder without leaves and a bad handle. */
KYREL_API int Kyrel_GetEmitterType(int emitter, int type);

/** @return the ID of the emitter itself; 0 for a bad handle. */
KYREL_API uint32_t Kyrel_GetEmitterID(int emitter);

/** @return what the emitter itself shows: 1 particles, 2 a picture, 3 a text, 4 a model, 5 a video;
 *  KYREL_RESULT_ERROR for a bad handle. */
KYREL_API int Kyrel_GetEmitterMode(int emitter);

/** Tells whether the effect was authored in 3D. Every loaded emitter is drawn and handled as a 3D emitter
 *  whatever this answers.
 *  @return false when some leaf's particles are born on no 3D birth shape (neither the emitter's own nor one of
 *  a particle type they are born on): an effect authored in 2D; true otherwise, also for a folder without
 *  children and a bad handle. */
KYREL_API bool Kyrel_Is3d(int emitter);

/** @return the number of particle types of the first leaf; 0 for a bad handle. */
KYREL_API int Kyrel_GetParticlesTypeCount(int emitter);

/** @return the name of particle type `type` of the first leaf, owned by the emitter and valid while it is
 *  loaded; null for an index out of range or a bad handle. */
KYREL_API const char* Kyrel_GetParticlesTypeName(int emitter, int type);

/** Fills `rectangle` (left, top, right, bottom, in pixels) with the emitter's background, scaled and centred.
 *  @return the background's scale; 0.0 for a bad handle or a null array (left untouched). */
KYREL_API float Kyrel_GetBackgroundRect(int emitter, int* rectangle);

/** Copies the emitter's own birth-place limiter into `out`.
 *  @return KYREL_RESULT_ERROR also for a folder's child and a null record. */
KYREL_API int Kyrel_GetLimiter(int emitter, KYREL_LIMITER* out);
/** Gives the emitter itself a birth-place limiter; the host's record is not changed. Every loaded emitter is
 *  3D and takes every KYREL_LIMITER_* type (a 2D emitter would take only KYREL_LIMITER_NONE,
 *  KYREL_LIMITER_RECTANGLE and KYREL_LIMITER_CIRCLE).
 *  @return KYREL_RESULT_ERROR also for a folder's child and a null record. */
KYREL_API int Kyrel_SetLimiter(int emitter, const KYREL_LIMITER* limiter);

/** Copies the position of the emitter itself into `out` (zeroed for a bad handle).
 *  @return KYREL_RESULT_SUCCESS; KYREL_RESULT_ERROR for a null record and a bad handle. */
KYREL_API int Kyrel_GetEmitterPosition(int emitter, KYREL_POSITION* out);
/** Moves the emitter itself, and its animated path with it; its particles follow when its position mode is
 *  on. */
KYREL_API int Kyrel_SetEmitterPosition(int emitter, const KYREL_POSITION* position);
/** Moves the particles of the emitter itself by `offset`, leaving the emitter where it is. */
KYREL_API int Kyrel_MoveEmitterParticles(int emitter, const KYREL_POSITION* offset);
/** Moves the emitter as Kyrel_SetEmitterPosition does, with its particles, and every obstacle attached to a
 *  particle type of its leaves by the same offset.
 *  @return KYREL_RESULT_SUCCESS; KYREL_RESULT_ERROR for a null record and a bad handle. */
KYREL_API int Kyrel_SetEmitterPositionWithAttachedPhysicObjects(int emitter, const KYREL_POSITION* position);

/* ---- tail ---- */
/** Moves the emitter itself to `position` as Kyrel_SetEmitterPositionWithTail3 does.
 *  @return KYREL_RESULT_ERROR always, also after a move. */
KYREL_API int Kyrel_SetEmitterPositionWithTail(int emitter, const KYREL_POSITION* position);
/* ---- end of tail ---- */

/** Copies the direction of the emitter itself into `out` (zeroed for a bad handle).
 *  @return KYREL_RESULT_SUCCESS; KYREL_RESULT_ERROR for a null record and a bad handle. */
KYREL_API int Kyrel_GetEmitterDirection(int emitter, KYREL_QUATERNION* out);
/** Turns the emitter itself, and its animated path with it, to `direction`; its particles turn with it when
 *  its direction mode is on.
 *  @return KYREL_RESULT_ERROR also for a quaternion that is zero or not finite (nothing changes). */
KYREL_API int Kyrel_SetEmitterDirection(int emitter, const KYREL_QUATERNION* direction);
/** Turns the particles of the emitter itself by `turn` about the emitter, leaving the emitter as it is. */
KYREL_API int Kyrel_RotateEmitterParticles(int emitter, const KYREL_QUATERNION* turn);

/** @return whether the particles move with the emitter; true for a bad handle. */
KYREL_API bool Kyrel_GetEmitterPositionMode(int emitter);
/** Lets the particles move with the emitter (`on`), or keeps them where they are when it moves. */
KYREL_API int Kyrel_SetEmitterPositionMode(int emitter, bool on);
/** @return whether the particles turn with the emitter; true for a bad handle. */
KYREL_API bool Kyrel_GetEmitterDirectionMode(int emitter);
/** Lets the particles turn with the emitter (`on`), or keeps them as they are when it turns. */
KYREL_API int Kyrel_SetEmitterDirectionMode(int emitter, bool on);

/* ---- bounding boxes ---- */
/** Copies into `out` the box that encloses what the emitter drew at its last recalculation, in the host's axes;
 *  for a folder the box of all its leaves that have one.
 *  @return KYREL_RESULT_SUCCESS when there is such a box; KYREL_RESULT_ERROR otherwise and for a bad handle
 *  (the box is then zeroed). */
KYREL_API int Kyrel_GetBBox(int emitter, KYREL_BBOX* out);
/** Copies into `out` the largest box the authoring tool measured for the emitter itself, turned, scaled and
 *  moved as the emitter is now, in the host's axes.
 *  @return KYREL_RESULT_SUCCESS; KYREL_RESULT_ERROR for a bad handle or a null record. */
KYREL_API int Kyrel_GetBBoxMax(int emitter, KYREL_BBOX* out);
/** Has the box recalculated every `period` update steps (0 or less: never, and the box is zeroed), on every
 *  leaf and on a folder itself. */
KYREL_API int Kyrel_SetBBoxPeriod(int emitter, int period);
/** @return the period last set on the emitter itself; 0 when none and for a bad handle. */
KYREL_API int Kyrel_GetBBoxPeriod(int emitter);
/** Recalculates the box of the emitter itself now. */
KYREL_API int Kyrel_RecalcBBox(int emitter);
/* ---- end of bounding boxes ---- */

/** @return the number of user variables of the emitter itself, or KYREL_RESULT_ERROR for a bad handle. */
KYREL_API int Kyrel_GetEmitterVariableCount(int emitter);
/** Fills `out` with user variable `index` of the emitter itself.
 *  @return KYREL_RESULT_ERROR also for an index out of range or a null record. */
KYREL_API int Kyrel_GetEmitterVariable(int emitter, int index, KYREL_VARIABLE* out);

/* Diagrams: the ranges a particle type draws its particles' values from, each with a factor and an addition
 * the host may change. Particle-type diagrams are named by the type and a kind: 0 life, 1 size, 2 velocity,
 * 3 weight, 4 spin, 5 angular velocity, 6 motion randomness, 7 visibility, 8 the ninth parameter, 9 direction;
 * kinds 4 to 8 exist only while the type's particles keep that value each. Emitter diagrams are named by a
 * particle type, or -1 for the emitter, and which of its two records. A setter that meets a leaf without the
 * diagram answers KYREL_RESULT_UNSUPPORTED there, after setting the leaves before it. */

/** @return whether the first leaf has the diagram; false for a bad handle. */
KYREL_API bool Kyrel_IsDiagramEnabled(int emitter, int type, int kind);
/** @return the diagram's factor; 1.0 when it is missing, for an emitter that shows no particles, and for a bad
 *  handle. */
KYREL_API float Kyrel_GetDiagramFactor(int emitter, int type, int kind);
/** Sets the diagram's factor on every leaf.
 *  @return KYREL_RESULT_SUCCESS; KYREL_RESULT_UNSUPPORTED at the first leaf without the diagram, after setting
 *  the leaves before it; KYREL_RESULT_ERROR for a folder without children and a bad handle. */
KYREL_API int Kyrel_SetDiagramFactor(int emitter, int type, int kind, float factor);
/** @return the diagram's addition; 0.0 when it is missing and for a bad handle. */
KYREL_API float Kyrel_GetDiagramAddition(int emitter, int type, int kind);
/** Sets the diagram's addition on every leaf. @return as Kyrel_SetDiagramFactor. */
KYREL_API int Kyrel_SetDiagramAddition(int emitter, int type, int kind, float addition);
/** @return the emitter diagram's factor; 1.0 when it is missing and for a bad handle. */
KYREL_API float Kyrel_GetDiagramEmitterFactor(int emitter, int type, bool second);
/** Sets the emitter diagram's factor on every leaf. @return as Kyrel_SetDiagramFactor. */
KYREL_API int Kyrel_SetDiagramEmitterFactor(int emitter, int type, bool second, float factor);
/** @return the emitter diagram's addition; 0.0 when it is missing and for a bad handle. */
KYREL_API float Kyrel_GetDiagramEmitterAddition(int emitter, int type, bool second);
/** Sets the emitter diagram's addition on every leaf. @return as Kyrel_SetDiagramFactor. */
KYREL_API int Kyrel_SetDiagramEmitterAddition(int emitter, int type, bool second, float addition);

/* ---- keys ---- */
/* Keys of the emitter's own track, which places it as its time runs: `kind` 0 position, 1 scale (per cent),
 * 2 rotation, 3 opacity (per cent). Each kind's keys are sorted by time and hold it as a frame of the emitter's
 * timeline, so a time between two frames comes back as the frame's. A key record carries the fields of every
 * kind; a call uses the time and the fields of its kind (positions, handles and rotations in the host's axes)
 * and leaves the others alone. These calls act on the handle's own emitter, not on a folder's leaves. */

/** Adds a key made from `key`, in its place by time.
 *  @return KYREL_RESULT_ERROR for a kind outside 0 to 3, a null record and a bad handle. */
KYREL_API int Kyrel_CreateKey(int emitter, int kind, const KYREL_KEY* key);
/** Deletes key `index` of the kind.
 *  @return KYREL_RESULT_ERROR for a kind outside 0 to 3, an index outside the keys and a bad handle. */
KYREL_API int Kyrel_DeleteKey(int emitter, int kind, int index);
/** @return the number of keys of the kind; 0 for a kind outside 0 to 3 and a bad handle. */
KYREL_API int Kyrel_GetKeyCount(int emitter, int kind);
/** Fills the time and the fields of the kind in `out` from key `index`.
 *  @return KYREL_RESULT_ERROR for a kind outside 0 to 3, an index outside the keys, a null record and a bad
 *  handle. */
KYREL_API int Kyrel_GetKey(int emitter, int kind, KYREL_KEY* out, int index);
/** Gives key `index` the values of `key`. The key keeps its time, and so its place: the record's time is not
 *  read. @return KYREL_RESULT_ERROR as for Kyrel_GetKey. */
KYREL_API int Kyrel_SetKey(int emitter, int kind, const KYREL_KEY* key, int index);

/* Birth shapes from the host. `type` is a particle type of the emitter, whose own shape gives birth to the
 * types born on its particles, or -1 for the emitter's own shape. Both calls need an emitter that shows
 * particles of its own: a folder, a picture, text or model emitter answers KYREL_RESULT_ERROR. A shape of
 * another kind is replaced by a fresh one at 100 per cent and no turn; a shape of the kind keeps its size. */

/** Pixel layouts of Kyrel_ChangeImage: one grey byte, or red, green and blue bytes, per pixel. */
enum {
    KYREL_IMAGE_GREY = 1, /**< one grey byte per pixel */
    KYREL_IMAGE_RGB = 3,  /**< red, green and blue bytes per pixel */
};
/** Gives birth on the pixels of an image of `width` x `height` pixels, row after row from the top, centred on
 *  the shape, one unit per pixel at 100 per cent. Pixels of brightness 32 and above (the grey byte, or the
 *  largest of red, green and blue) give births, all alike; when the shape weighs its pixels, brighter pixels
 *  give more. A shape that tints its particles takes the pixels' colours. A text shape keeps its kind and
 *  takes the image as its map. The pixels are copied.
 *  @return KYREL_RESULT_ERROR for a negative size, null pixels, another format, a type out of range, more
 *  than 16843009 pixels, and as above. */
KYREL_API int Kyrel_ChangeImage(int emitter, int type, int width, int height, const void* pixels, int format);
/** Gives birth on the surface of `count` triangles, in the host's axes, evenly by area. The triangles are
 *  copied. @return KYREL_RESULT_ERROR for a count below 1, null triangles, a type out of range, and as
 *  above. */
KYREL_API int Kyrel_ChangeModel(int emitter, int type, int count, const KYREL_TRIANGLE* triangles);
/* ---- end of keys ---- */

/* ---------------------------------------------------------------------------------------------------------
 * Particles through the lock. The host locks one particle type of one emitter at a time, walks its live
 * particles and reads or changes the type. Every call below answers KYREL_RESULT_ERROR (or does nothing)
 * while no lock is held, and leaves the host's record as it was then. An update or a drawing of the locked
 * emitter ends the walk (Kyrel_GetNextParticle answers KYREL_RESULT_ERROR until the type is locked again) but
 * not the lock, which only Kyrel_UnlockParticlesType and unloading the emitter release.
 */

/** Locks particle type `type` of the emitter's first leaf and starts a walk over its live particles.
 *  @return KYREL_RESULT_SUCCESS; KYREL_RESULT_ERROR when a lock is held already, for a type out of range and a
 *  bad handle. */
KYREL_API int Kyrel_LockParticlesType(int emitter, int type);
/** Releases the lock. @return KYREL_RESULT_SUCCESS, or KYREL_RESULT_ERROR when none is held. */
KYREL_API int Kyrel_UnlockParticlesType(void);

/** Copies the next live particle of the locked type into `out`, as it is drawn: its position in the world,
 *  in the host's axes.
 *  @return KYREL_RESULT_SUCCESS, or KYREL_RESULT_ERROR when no particle is left or for a null record. */
KYREL_API int Kyrel_GetNextParticle(KYREL_PARTICLE* out);

/** @return the locked type's mode: 0 plain, 1 path, 2 beam, 3 trail. */
KYREL_API int Kyrel_GetParticlesTypeMode(void);

/** Reads the locked type's orientation, in the host's axes. */
KYREL_API int Kyrel_GetOrientation(KYREL_ORIENTATION* out);
/** Sets the locked type's orientation. @return KYREL_RESULT_ERROR also for a mode outside 0 to 8, for a type
 *  whose orientation follows its particles' motion, and for a null record. */
KYREL_API int Kyrel_SetOrientation(const KYREL_ORIENTATION* orientation);

/** Copies the locked type's tail settings into `out`. @return KYREL_RESULT_ERROR also for a null record. */
KYREL_API int Kyrel_GetTailProperties(KYREL_TAIL* out);
/** Replaces the locked type's tail settings. @return KYREL_RESULT_ERROR also for a null record. */
KYREL_API int Kyrel_SetTailProperties(const KYREL_TAIL* tail);

/** @return the number of keys of the locked type's path; KYREL_RESULT_ERROR for a type without one. */
KYREL_API int Kyrel_GetPathLength(void);
/** Writes every key of the locked type's path into `out`, which holds Kyrel_GetPathLength records.
 *  @return KYREL_RESULT_ERROR also for a type without a path. */
KYREL_API int Kyrel_GetPath(KYREL_KEY* out);
/** Replaces the locked type's path by `count` keys, sorted by time.
 *  @return KYREL_RESULT_ERROR also for fewer than 2 keys and for a type without a path (the path stays). */
KYREL_API int Kyrel_SetPath(int count, const KYREL_KEY* keys);

/** @return the number of user variables of the locked type. */
KYREL_API int Kyrel_GetParticlesTypeVariableCount(void);
/** Fills `out` with user variable `index` of the locked type.
 *  @return KYREL_RESULT_ERROR also for an index out of range and a null record. */
KYREL_API int Kyrel_GetParticlesTypeVariable(int index, KYREL_VARIABLE* out);

/** @return the number of obstacles, winds or magnets (a KYREL_PHYSIC_* `kind`) attached to the locked type;
 *  KYREL_RESULT_ERROR for another kind. */
KYREL_API int Kyrel_GetAttachedPhysicObjectsCount(int kind);
/** Writes into `out`, which holds Kyrel_GetAttachedPhysicObjectsCount ints, the handle of every attachment of
 *  the kind in the order they were attached: obstacle and wind handles, and for magnets the handle of the
 *  emitter whose particles attract. @return KYREL_RESULT_ERROR also for another kind and a null array. */
KYREL_API int Kyrel_GetAttachedPhysicObjects(int kind, int* out);

/** Moves the particle the walk returned last by `offset`, in the host's axes and the emitter's units (the
 *  emitter's scale is not taken out). */
KYREL_API void Kyrel_MoveParticle(const KYREL_POSITION* offset);
/** Turns the particle the walk returned last by `turn`. */
KYREL_API void Kyrel_RotateParticle(const KYREL_QUATERNION* turn);

/* ---------------------------------------------------------------------------------------------------------
 * Particles by descriptor: the `particle` of an event. A descriptor stays valid while its particle lives, and
 * a dead particle's slot stays readable until the slot is given to a new particle. A descriptor that names no
 * particle (descriptor 0, a bad emitter handle, a type or slot that does not exist) makes a setter do nothing
 * and a getter answer 0, 0.0 or null. No lock is needed.
 */

/** @return the host's value kept with the particle; null while none was kept in its type. */
KYREL_API void* Kyrel_ParticleGetData(uint32_t particle);
/** Keeps a value of the host's with the particle. */
KYREL_API void Kyrel_ParticleSetData(uint32_t particle, void* value);

/** Fills `out` with the particle's world position, in the host's axes (zeroed for a descriptor that names
 *  none). */
KYREL_API void Kyrel_ParticleGetPosition(uint32_t particle, KYREL_POSITION* out);
/** Moves the particle to a world position, in the host's axes. */
KYREL_API void Kyrel_ParticleSetPosition(uint32_t particle, const KYREL_POSITION* position);

/** @return the particle's collision radius in world units. */
KYREL_API float Kyrel_ParticleGetRadius(uint32_t particle);

/** Frees the particle from its emitter and its parent particle: it stays where it is in the world, still and
 *  at its world size, until it dies. A particle freed already is left as it is. */
KYREL_API void Kyrel_ParticleDetaching(uint32_t particle);
/** Ends the particle's life: the next update removes it. */
KYREL_API void Kyrel_ParticleDestruction(uint32_t particle);

/** Sets a KYREL_PROPERTY_* of the particle. Apart from angle and size, the value is what the property reads
 *  now; a property whose curve reads 0 at the particle's point of life is left. Other ids are ignored. */
KYREL_API void Kyrel_ParticleSetProperty(uint32_t particle, int property, float value);
/** Sets `count` properties, `properties[i]` to `values[i]`, in order. */
KYREL_API void Kyrel_ParticleSetProperties(uint32_t particle, int count, const int* properties, const float* values);
/** @return a KYREL_PROPERTY_* of the particle, as it reads now (visibility 100.0 when its type keeps none per
 *  particle); 0.0 for other ids. */
KYREL_API float Kyrel_ParticleGetProperty(uint32_t particle, int property);
/** Reads `count` properties into `out`, in order. */
KYREL_API void Kyrel_ParticleGetProperties(uint32_t particle, int count, const int* properties, float* out);

/* ---------------------------------------------------------------------------------------------------------
 * Actions. An action tells the locked particle type what its particles do when an event happens to them:
 * report it, die, stop, bounce, or give birth to particles of a type. Every call below but
 * KYREL_ACTION_Identity works on the locked type and answers KYREL_RESULT_ERROR while no lock is held;
 * Kyrel_GetActionCount answers 0 then.
 */

/** Fills `out` with a record to start an action from: event 0 and action 0 (installed as it is, the type
 *  reports every creation), no source, no factor, magnet fields 0 with source type -1, no spawn (type -1),
 *  nothing inherited (-1.0). It needs no lock. */
KYREL_API void KYREL_ACTION_Identity(KYREL_ACTION* out);
/** @return the number of actions installed on the locked type; 0 while no lock is held (not
 *  KYREL_RESULT_ERROR). */
KYREL_API int Kyrel_GetActionCount(void);
/** Fills `out` with action `index` of the locked type.
 *  @return KYREL_RESULT_SUCCESS, or KYREL_RESULT_ERROR for an index out of range and a null record. */
KYREL_API int Kyrel_GetAction(int index, KYREL_ACTION* out);
/** Installs an action on the locked type; an action on an obstacle or wind attaches it, one on a magnet
 *  links the type to the magnet's emitter. The host's record is not changed.
 *  @return KYREL_RESULT_SUCCESS, or KYREL_RESULT_ERROR for a pair of event and action that is not allowed, a
 *  source or spawn target that names nothing usable, and a null record. */
KYREL_API int Kyrel_CreateAction(const KYREL_ACTION* action);
/** Removes action `index` of the locked type; an obstacle, wind or magnet left without actions is detached.
 *  @return KYREL_RESULT_SUCCESS, or KYREL_RESULT_ERROR for an index out of range. */
KYREL_API int Kyrel_DestroyAction(int index);

/* ---------------------------------------------------------------------------------------------------------
 * Obstacles and winds. Both live on their own, apart from any emitter, until the host destroys them or
 * Kyrel_DestroyAll runs; actions attach them to particle types (Kyrel_CreateAction). Obstacles and winds that an
 * effect file's events make are destroyed when the last particle type holding them lets go. Obstacles and
 * winds the host makes belong to 3D emitters. Positions, directions and triangles cross in the host's axes.
 */

/** Makes an obstacle of the shape at `position`. A triangle list is copied; with a `cell` size of 8 or more it
 *  is sorted into a grid of cubes of that size, which speeds up large lists.
 *  @return the new obstacle's handle; KYREL_RESULT_ERROR, making nothing, for a cell size from 1 to 7 or
 *  negative, a type that is neither KYREL_OBSTACLE_SPHERE nor KYREL_OBSTACLE_TRIANGLES, a triangle list with a
 *  negative count or a null array, and a null record. */
KYREL_API int Kyrel_CreateObstacle(const KYREL_OBSTACLE* shape, const KYREL_POSITION* position, int cell);
/** Describes the obstacle's shape in `out`. A triangle list points at a copy owned by the library, valid
 *  until the next call that reads or writes an obstacle's triangles.
 *  @return KYREL_RESULT_SUCCESS; KYREL_RESULT_ERROR for a null record and a bad handle. */
KYREL_API int Kyrel_GetObstacleData(int obstacle, KYREL_OBSTACLE* out);
/** Gives the obstacle a new shape, as Kyrel_CreateObstacle makes it; its handle, position and attachments
 *  stay. @return KYREL_RESULT_SUCCESS; KYREL_RESULT_ERROR, changing nothing, where Kyrel_CreateObstacle
 *  refuses and for a bad handle. */
KYREL_API int Kyrel_SetObstacleData(int obstacle, const KYREL_OBSTACLE* shape, int cell);
/** Copies the obstacle's position into `out` (zeroed for a bad handle).
 *  @return KYREL_RESULT_SUCCESS; KYREL_RESULT_ERROR for a null record and a bad handle. */
KYREL_API int Kyrel_GetObstaclePosition(int obstacle, KYREL_POSITION* out);
/** Moves the obstacle; one that follows a path of its effect keeps following it from the new place.
 *  @return KYREL_RESULT_SUCCESS; KYREL_RESULT_ERROR for a null record and a bad handle. */
KYREL_API int Kyrel_SetObstaclePosition(int obstacle, const KYREL_POSITION* position);

/** Makes a wind. @return the new wind's handle; KYREL_RESULT_ERROR for a null record. */
KYREL_API int Kyrel_CreateWind(const KYREL_WIND* data);
/** Copies the wind's direction and velocity into `out`.
 *  @return KYREL_RESULT_SUCCESS; KYREL_RESULT_ERROR for a null record and a bad handle. */
KYREL_API int Kyrel_GetWindData(int wind, KYREL_WIND* out);
/** Sets the wind's direction and velocity; a wind that followed its effect's animation stops following it.
 *  @return KYREL_RESULT_SUCCESS; KYREL_RESULT_ERROR for a null record and a bad handle. */
KYREL_API int Kyrel_SetWindData(int wind, const KYREL_WIND* data);

/** Destroys an obstacle or wind (a KYREL_PHYSIC_* `kind`), detaching it from every particle type first.
 *  @return KYREL_RESULT_SUCCESS; KYREL_RESULT_ERROR for another kind and a bad handle. */
KYREL_API int Kyrel_DestroyPhysicObject(int kind, int handle);
/** Destroys every obstacle or every wind. @return KYREL_RESULT_SUCCESS; KYREL_RESULT_ERROR for another kind. */
KYREL_API int Kyrel_DestroyAllPhysicObjects(int kind);
/** Copies an obstacle or wind, attached to nothing. An obstacle's copy shares its shape until either is given a
 *  new one; a copy of one that follows its effect's animation follows its own copy of it.
 *  @return the copy's handle; KYREL_RESULT_ERROR for a bad handle; 0 for another kind. */
KYREL_API int Kyrel_DuplicatePhysicObject(int kind, int handle);

/* ---------------------------------------------------------------------------------------------------------
 * Drawing. The host prepares one emitter at a time and draws it with its own graphics layer:
 *
 *   void* context = Kyrel_PrepareRenderArrays(emitter, &start, arrays, colour_order, wide_indices);
 *   for each array i below start.arrays: Kyrel_GetRenderArrayData(context, i, &info), allocate
 *       info.end elements of info.element_size bytes, Kyrel_SetRenderArrayData(context, i, memory, 0, 0);
 *   Kyrel_FillRenderArrays(context);
 *   while (Kyrel_GetVertices(context, &portion) == KYREL_RESULT_SUCCESS) {
 *       while (Kyrel_GetNextRenderState(context, &state) == KYREL_RESULT_SUCCESS) apply the change;
 *       draw portion.count indices from portion.first;
 *   }
 *
 * The render context is the library's own and opaque; it is the same pointer for every emitter. It stays
 * usable until the next preparation, and until its emitter is unloaded, stopped, restored from a saved state
 * or has its atlases rebuilt, or Kyrel_DestroyAll runs: after that, and for a null or any other pointer,
 * every call that takes it answers KYREL_RESULT_ERROR and writes nothing. So do the calls after a
 * preparation that gathered nothing. Locking a particle type ends the portions of a preparation.
 */

/** Gathers the emitter's particles and lays out the arrays for them. `arrays` is the most vertex arrays the
 *  host takes; the index array comes on top, so the layout has up to `arrays` + 1 arrays (asked for 3, a
 *  layout of position, colour and texture arrays has 4). When the layout needs more vertex arrays than
 *  `arrays`, every attribute is interleaved into one vertex array, and the index array makes 2. `colour_order`
 *  is a KYREL_COLOUR_*; `wide_indices` asks for 4-byte indices instead of 2.
 *  @return the render context, also for an emitter with nothing to draw (whose record then counts 0);
 *  null for a bad handle or a null record. */
KYREL_API void* Kyrel_PrepareRenderArrays(int emitter, KYREL_RENDERING_START* out, int arrays, int colour_order,
                                          bool wide_indices);

/** Describes array `index` of the preparation.
 *  @return KYREL_RESULT_SUCCESS, or KYREL_RESULT_ERROR for an index out of range and a null record. */
KYREL_API int Kyrel_GetRenderArrayData(void* context, int index, KYREL_ARRAY_INFO* out);

/** Gives array `index` the host's memory: element 0 lies at `buffer` + `offset`, and elements are `stride`
 *  bytes apart (0: the element size). The library never frees it; it must stay valid until the fill is done.
 *  An interleaved vertex array (index 0) also sets the attribute arrays inside it. In an interleaved layout an
 *  index of 2 or more is taken too: index 2 + k moves array k of the layout as it would be without
 *  interleaving (the position, normal, tangent, binormal, colour and texture-coordinate sets that `format`
 *  names, in that order, then the indices) to memory of its own, `stride` apart (0: the attribute's own size;
 *  for the position, the whole vertex); set it after index 0, which places every attribute again.
 *  @return KYREL_RESULT_SUCCESS, or KYREL_RESULT_ERROR (nothing changes) for an index out of range, a stride
 *  that is negative or below the element size, and an index stride that is neither 0 nor the index size. */
KYREL_API int Kyrel_SetRenderArrayData(void* context, int index, void* buffer, int offset, int stride);

/** Writes every array, sorts the particles and writes the indices in drawing order.
 *  @return KYREL_RESULT_SUCCESS; KYREL_RESULT_ERROR, writing nothing, when an array has no memory, for a
 *  colour order outside 0 to 3, and with 2-byte indices for more than 65536 vertices. */
KYREL_API int Kyrel_FillRenderArrays(void* context);

/** Hands out the next portion of the filled arrays.
 *  @return KYREL_RESULT_SUCCESS; KYREL_RESULT_ERROR when no portion is left (the record then counts 0) or the
 *  arrays were not filled. */
KYREL_API int Kyrel_GetVertices(void* context, KYREL_PORTION* out);

/** Hands out the next render-state change to apply before drawing the portion handed out last; the first
 *  portion's changes set every state the host filters in.
 *  @return KYREL_RESULT_SUCCESS, or KYREL_RESULT_ERROR when the portion has no change left. */
KYREL_API int Kyrel_GetNextRenderState(void* context, KYREL_RENDER_STATE* out);

/** Chooses the kinds of change reported: `kinds` holds KYREL_STATE_KIND_COUNT bools indexed by KYREL_STATE_*,
 *  or is null for all of them. Turning any kind off makes the host draw by material: the library then keeps
 *  the list Kyrel_GetMaterial reads and names each portion's material. `optimise` leaves out a texture change
 *  to the page a stage has bound already. Only emitters whose drawing is built afterwards follow the change:
 *  set it before loading. Kept through Kyrel_DestroyAll; at load all kinds are reported, optimised. */
KYREL_API void Kyrel_SetRenderStateFilter(const bool* kinds, bool optimise);

/** Tells the library whether the host draws with a z-buffer (on at load; kept through Kyrel_DestroyAll). */
KYREL_API void Kyrel_EnableZBuffer(bool on);
/** @return whether the host draws with a z-buffer, as last told. */
KYREL_API bool Kyrel_IsZBufferEnabled(void);

/** @return the number of materials the host draws by; the list only grows, and survives Kyrel_DestroyAll. */
KYREL_API int Kyrel_GetMaterialCount(void);
/** Fills `out` with material `index`.
 *  @return KYREL_RESULT_SUCCESS, or KYREL_RESULT_ERROR for an index out of range and a null record. */
KYREL_API int Kyrel_GetMaterial(int index, KYREL_MATERIAL* out);

/** Hands out the next change of the host's textures: shader programs first, then the atlas changes in the
 *  order they were made.
 *  @return KYREL_RESULT_SUCCESS; KYREL_RESULT_ERROR at the end of the queue, which then frees the names and
 *  bytes of the changes handed out. */
KYREL_API int Kyrel_GetNextAtlasChange(KYREL_CHANGE_ATLAS* out);

/** Packs the texture frames of every loaded emitter into pages with room for width x height pixels, `gap`
 *  pixels apart; frames that do not fit are shrunk by `scale_step` at a time. Once packed, each page takes the
 *  smallest power-of-two width and height that hold its frames, which its create change gives: asked for
 *  1024 x 1024, a few small frames make a page of 128 x 32. So width x height is the most a page takes when
 *  both are powers of two. Pages of a static atlas keep their picture's size.
 *  @return the share of the pages' area the frames fill; 0.0 when nothing was built, and for a negative
 *  size or gap. */
KYREL_API float Kyrel_CreateAtlases(int width, int height, int gap, float scale_step);
/** Adds the frames of the `count` emitters in `emitters` to the pages, as Kyrel_CreateAtlases does.
 *  @return the share filled, or 0.0 when nothing was added. */
KYREL_API float Kyrel_CreateAtlasesForEmitters(int width, int height, int count, const int* emitters, int gap,
                                               float scale_step);
/** Sets the scale the frames start from in a build (1.0 at load; a value that is not a finite number above 0
 *  counts as 1.0). */
KYREL_API void Kyrel_SetStartingScaleForAtlas(float scale);
/** @return the starting scale as it was last set, also one that counts as 1.0 in a build: a NaN set reads
 *  back as NaN, 0 or -2 as themselves. */
KYREL_API float Kyrel_GetStartingScaleForAtlas(void);

#ifdef __cplusplus
} /* extern "C" */
#endif

#ifdef __cplusplus
/* Three calls with C++ linkage: their symbols carry their argument types. */

/** Fills `out` with the view matrix of the emitter's own orbit camera looking at the origin, its distance
 *  scaled by `distance`. Only 3D emitters have one, and every loaded emitter is 3D.
 *  @return KYREL_RESULT_SUCCESS, or KYREL_RESULT_ERROR for a null record and a bad handle. */
KYREL_API int Kyrel_GetViewMatrixDefault(int emitter, KYREL_MATRIX* out, float distance);

/** Fills `out` with the place and direction of the emitter's own orbit camera, in the host's axes, as a
 *  KYREL_CAMERA_FREE camera. Only 3D emitters have one, and every loaded emitter is 3D.
 *  @return KYREL_RESULT_SUCCESS, or KYREL_RESULT_ERROR for a null record and a bad handle. */
KYREL_API int Kyrel_GetCameraDefault(int emitter, KYREL_CAMERA* out);

/* ---- tail ---- */
/** Moves the emitter itself to (x, y, z) (z counts: every loaded emitter is 3D) and fills the way from its old position
 *  with new particles of each particle type, as the type's tail settings (KYREL_TAIL) say, which also say what
 *  becomes of the particles that were there. A move to where the emitter stands changes nothing.
 *  @return KYREL_RESULT_ERROR always, also after a move: hosts cannot tell a move from a bad handle by it. */
KYREL_API int Kyrel_SetEmitterPositionWithTail3(int emitter, float x, float y, float z);
/* ---- end of tail ---- */
#endif

#endif /* KYREL_KYREL_H */
