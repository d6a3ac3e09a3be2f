/*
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

#if defined(_WIN32)
#if defined(KYREL_BUILDING_LIBRARY)
#define KYREL_API __declspec(dllexport)
#else
#define KYREL_API __declspec(dllimport)
#endif
#else
#define KYREL_API __attribute__((visibility("default")))
#endif

/* Holds a record's size at compile time, in C99 as in C++. */
#ifdef __cplusplus
#define KYREL_STATIC_ASSERT(condition, name) static_assert(condition, #name)
#else
#define KYREL_STATIC_ASSERT(condition, name) typedef char kyrel_size_check_##name[(condition) ? 1 : -1]
#endif

/* ---------------------------------------------------------------------------------------------------------
 * Result codes
 */

enum {
    KYREL_RESULT_SUCCESS = -1,     /* the call did what it was asked */
    KYREL_RESULT_ERROR = -2,       /* error, bad handle or argument, or nothing more to return */
    KYREL_RESULT_UNSUPPORTED = -3, /* not available or not supported */
};

/* ---------------------------------------------------------------------------------------------------------
 * Records shared by many families
 */

/** A point or direction: three floats. */
typedef struct KYREL_POSITION {
    float x;
    float y;
    float z;
} KYREL_POSITION;

/** A rotation as a unit quaternion; w is the scalar part, (0, 0, 0, 1) turns nothing. */
typedef struct KYREL_QUATERNION {
    float x;
    float y;
    float z;
    float w;
} KYREL_QUATERNION;

/** A 4 x 4 matrix, row by row: element (row r, column c) is m[4 * r + c]. */
typedef struct KYREL_MATRIX {
    float m[16];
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

enum {
    KYREL_AXIS_pXpYpZ = 0,
    KYREL_AXIS_pYpXpZ = 1,
    KYREL_AXIS_pZpXpY = 2,
    KYREL_AXIS_pXpZpY = 3,
    KYREL_AXIS_pYpZpX = 4,
    KYREL_AXIS_pZpYpX = 5,
    KYREL_AXIS_nXpYpZ = 6,
    KYREL_AXIS_pYnXpZ = 7,
    KYREL_AXIS_pZnXpY = 8,
    KYREL_AXIS_nXpZpY = 9,
    KYREL_AXIS_pYpZnX = 10,
    KYREL_AXIS_pZpYnX = 11,
    KYREL_AXIS_pXnYpZ = 12,
    KYREL_AXIS_nYpXpZ = 13,
    KYREL_AXIS_pZpXnY = 14,
    KYREL_AXIS_pXpZnY = 15,
    KYREL_AXIS_nYpZpX = 16,
    KYREL_AXIS_pZnYpX = 17,
    KYREL_AXIS_pXpYnZ = 18,
    KYREL_AXIS_pYpXnZ = 19,
    KYREL_AXIS_nZpXpY = 20,
    KYREL_AXIS_pXnZpY = 21,
    KYREL_AXIS_pYnZpX = 22,
    KYREL_AXIS_nZpYpX = 23,
    KYREL_AXIS_nXnYpZ = 24,
    KYREL_AXIS_nYnXpZ = 25,
    KYREL_AXIS_pZnXnY = 26,
    KYREL_AXIS_nXpZnY = 27,
    KYREL_AXIS_nYpZnX = 28,
    KYREL_AXIS_pZnYnX = 29,
    KYREL_AXIS_nXpYnZ = 30,
    KYREL_AXIS_pYnXnZ = 31,
    KYREL_AXIS_nZnXpY = 32,
    KYREL_AXIS_nXnZpY = 33,
    KYREL_AXIS_pYnZnX = 34,
    KYREL_AXIS_nZpYnX = 35,
    KYREL_AXIS_pXnYnZ = 36,
    KYREL_AXIS_nYpXnZ = 37,
    KYREL_AXIS_nZpXnY = 38,
    KYREL_AXIS_pXnZnY = 39,
    KYREL_AXIS_nYnZpX = 40,
    KYREL_AXIS_nZnYpX = 41,
    KYREL_AXIS_nXnYnZ = 42,
    KYREL_AXIS_nYnXnZ = 43,
    KYREL_AXIS_nZnXnY = 44,
    KYREL_AXIS_nXnZnY = 45,
    KYREL_AXIS_nYnZnX = 46,
    KYREL_AXIS_nZnYnX = 47,
    KYREL_AXIS_COUNT = 48,
};

/* ---------------------------------------------------------------------------------------------------------
 * Streams
 */

/** Modes of a stream: what Kyrel_StreamOpenFile, Kyrel_StreamOpenMemory and Kyrel_StreamSetMode take. */
enum {
    KYREL_STREAM_READ = 0,   /* reads from the start */
    KYREL_STREAM_WRITE = 1,  /* writes from empty */
    KYREL_STREAM_APPEND = 2, /* writes after what is there */
};

/* ---------------------------------------------------------------------------------------------------------
 * Files and folders
 *
 * An open effect file holds a tree of folders and entries. Paths join names with '/' or '\' (mixed freely); a
 * path that begins with two separators starts at the root, any other at the file's current folder.
 */

/** What a search found: KYREL_FIND_DATA::type. */
enum {
    KYREL_ENTRY_NONE = 0,    /* nothing: the search is over */
    KYREL_ENTRY_FOLDER = 1,  /* a folder */
    KYREL_ENTRY_EMITTER = 2, /* an entry that loads as an emitter: a template, picture, text or model */
};

/** What a search looks for: the mode of Kyrel_FindFirst. */
enum {
    KYREL_SEARCH_FOLDERS = 1,
    KYREL_SEARCH_EMITTERS = 2,
    KYREL_SEARCH_ALL = 3, /* also asked for by 0 */
};

/** The host's record of one search through a folder. Kyrel_FindFirst fills it and Kyrel_FindNext carries it on;
 *  the host keeps it between the calls and leaves `folder` and `index` as they are. Searches with different
 *  records are independent, and none changes the current folder. */
typedef struct KYREL_FIND_DATA {
    int type;         /* KYREL_ENTRY_* of the entry found */
    const char* name; /* its name, owned by the file: valid until the file is closed; null at the end */
    bool animated;    /* a folder's animate flag as stored; always true for an emitter entry */
    int mode;         /* the KYREL_SEARCH_* mode of the search */
    void* folder;     /* the folder searched (the library's own) */
    int index;        /* the place of the last child examined (the library's own) */
} KYREL_FIND_DATA;

/** A static texture atlas an effect file was built for. The texts are owned by the file and valid until it is
 *  closed. */
typedef struct KYREL_STATIC_ATLAS {
    const char* name;       /* the atlas picture's name */
    const char* atlas_name; /* the name the file gives its atlases as a whole, the same for each of them */
    int width;              /* in pixels */
    int height;             /* in pixels */
    uint32_t file_id;       /* the ID of the file that names the atlas */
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
    KYREL_CAMERA_FREE = 0,   /* at the position, looking along the direction */
    KYREL_CAMERA_TARGET = 1, /* at the position, looking at the emitter; the direction is not used */
    KYREL_CAMERA_FOLLOW = 2, /* looking along the direction from 1000 units behind the emitter */
} KYREL_CAMERA_ENUM;

/** The library camera: the one camera all emitters face and measure distances from. */
typedef struct KYREL_CAMERA {
    int type;                 /* a KYREL_CAMERA_ENUM */
    KYREL_POSITION position;  /* the eye */
    KYREL_POSITION direction; /* where it looks; any length but 0 */
} KYREL_CAMERA;

/** A view through a camera of an effect file. */
typedef struct KYREL_VIEW {
    KYREL_POSITION position;  /* the eye */
    KYREL_POSITION direction; /* unit length */
    KYREL_POSITION up;        /* unit length */
    float field_of_view;      /* in radians */
    float aspect;             /* width over height */
    float near_plane;
    float far_plane;
    int width;  /* of the viewport, in pixels */
    int height; /* of the viewport, in pixels */
} KYREL_VIEW;

KYREL_STATIC_ASSERT(sizeof(KYREL_CAMERA) == 28, camera_is_28_bytes);
KYREL_STATIC_ASSERT(sizeof(KYREL_VIEW) == 60, view_is_60_bytes);

/* ---------------------------------------------------------------------------------------------------------
 * Records of particle types: tail settings, actions and user variables
 */

/** The kinds of a user variable: KYREL_VARIABLE::kind. */
enum {
    KYREL_VARIABLE_BOOL = 0,
    KYREL_VARIABLE_INT = 1,
    KYREL_VARIABLE_FLOAT = 2,
    KYREL_VARIABLE_STRING = 3,
    KYREL_VARIABLE_DIAGRAM = 4, /* a value drawn from a range that changes over the emitter's time */
};

/** What a particle type does when its emitter is moved with a tail (Kyrel_SetEmitterPositionWithTail). */
typedef struct KYREL_TAIL {
    int existing_particles; /* particles there before the move: 0 spread along the tail, 1 deleted, 2 moved
                               with the emitter, 3 kept in their place, 4 kept in their place only when the
                               emitter does not move its particles; any other value acts as 3 */
    float particle_factor;  /* multiplies the number of particles the type's number curve gives */
    int particle_count;     /* a fixed number of tail particles; 0 takes it from the number curve */
    float distance_unit;    /* above 0: factor and count are multiplied by the move's length over this */
    float step;             /* distance between tail particles; 0 derives it from the count */
    bool random_placement;  /* tail particles at random points of the tail, unless a step is set */
    bool without_parent;    /* born as if the type had no parent type, at random birth angles */
    bool along_the_tail;    /* each tail particle heads along the tail */
    float curve_position;   /* per cent at which the type's curves are read for the tail; outside 0..100
                               the emitter's own position is used */
    float age_from;         /* per cent: tail particles are born already aged by a per cent between these */
    float age_to;
    float size_at_head; /* size at the new position; with size_at_end, 0 and 0 keep the type's size */
    float size_at_end;  /* size at the old position */
    bool after_the_end; /* the type also makes a tail once the emitter is past its end or interrupted */
} KYREL_TAIL;

/** One action of a particle type: what its particles do when an event happens to them. */
typedef struct KYREL_ACTION {
    int event;              /* 0 creation, 1 destruction, 2 existence, 3 obstacle, 4 magnet, 5 wind */
    int source;             /* handle of the obstacle, magnet emitter or wind; 0 for events 0 to 2 */
    int action;             /* what the particle does */
    float factor;           /* bounce or push factor of action 3 */
    int magnet_source_type; /* particle type of a magnet emitter; -1 for any */
    int magnet_kind;        /* the magnet's properties, for action 3 of event 4 */
    int magnet_radius;
    float magnet_centre_strength;
    float magnet_radius_strength;
    int spawn_emitter;  /* handle of the emitter to give birth in; below 1 for the particle's own */
    int spawn_type;     /* particle type born; -1 for none */
    int spawn_kind;     /* how the born particles take their direction */
    float inherited[8]; /* values passed to born particles, -1.0 for those not inherited: angle,
                           size, velocity, weight, spin, angular velocity, motion randomness,
                           visibility */
} KYREL_ACTION;

/** A user variable of an emitter or particle type. Its value follows the kind with nothing between them:
 *  the first byte of `value` holds a bool, or its first four bytes an int or a float (diagrams give a
 *  float), or its bytes a pointer to the string. Name and string are owned by the variable and live as
 *  long as its emitter. */
#pragma pack(push, 4)
typedef struct KYREL_VARIABLE {
    const char* name;       /* at 0 */
    int kind;               /* at 8: KYREL_VARIABLE_* */
    unsigned char value[8]; /* at 12: packed to 4, so no gap after the kind */
} KYREL_VARIABLE;
#pragma pack(pop)

KYREL_STATIC_ASSERT(sizeof(KYREL_TAIL) == 48, tail_is_48_bytes);
KYREL_STATIC_ASSERT(sizeof(KYREL_ACTION) == 80, action_is_80_bytes);
#if UINTPTR_MAX == UINT64_MAX
KYREL_STATIC_ASSERT(sizeof(KYREL_VARIABLE) == 20, variable_is_20_bytes);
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

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* KYREL_KYREL_H */
