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

/** @return the path a file stream was opened with, owned by the stream; null for a memory stream, a closed
 *  file or a bad handle. */
KYREL_API const char* Kyrel_StreamGetFileName(int stream);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* KYREL_KYREL_H */
