/* Opens an effect file and loads one of its emitters. */
#ifndef KYREL_EXAMPLE_LOAD_EMITTER_H
#define KYREL_EXAMPLE_LOAD_EMITTER_H

/* Loads the emitter at `entry` ("//folder/name"), or with a null entry the file's first emitter, depth first.
 * Answers its handle, or 0 after saying on stderr why there is none (and which emitters the file has). */
int LoadEmitter(const char* path, const char* entry);

#endif
