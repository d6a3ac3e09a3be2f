#pragma once

/*
 * Records the host reads and writes through the interface, whose values come from an effect's items: a
 * particle type's tail settings, the actions its events describe, and user variables. They are plain C
 * records of fixed layout.
 */

#include <kyrel/kyrel.h>

#include <stdbool.h>
#include <stdint.h>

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
typedef struct KYREL_VARIABLE {
    const char* name;
    int kind; /* KYREL_VARIABLE_* */
    unsigned char value[sizeof(void*)];
} KYREL_VARIABLE;

KYREL_STATIC_ASSERT(sizeof(KYREL_TAIL) == 48, tail_is_48_bytes);
KYREL_STATIC_ASSERT(sizeof(KYREL_ACTION) == 80, action_is_80_bytes);
#if UINTPTR_MAX == UINT64_MAX
KYREL_STATIC_ASSERT(sizeof(KYREL_VARIABLE) == 24, variable_is_24_bytes);
#endif
