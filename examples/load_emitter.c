/* Opens an effect file and loads one of its emitters, saying clearly what went wrong. */
#include "load_emitter.h"

#include <kyrel/kyrel.h>
#include <stdio.h>

/* Visits the emitter entries of the file, depth first in file order, until `visit` answers non-zero. */
static int VisitEmitters(int file, int (*visit)(const char* path, void* data), void* data) {
    KYREL_FIND_DATA search;
    const char* name;
    char path[1024];
    for (name = Kyrel_FindFirst(file, &search, KYREL_SEARCH_ALL); name != NULL; name = Kyrel_FindNext(file, &search)) {
        if (search.type == KYREL_ENTRY_EMITTER) {
            /* No separator is added between folder and name, and a path over 1023 characters is
               cut. */
            snprintf(path, sizeof path, "%s%s", Kyrel_GetCurrentFolder(file), name);
            if (visit(path, data)) {
                return 1;
            }
        } else if (search.type == KYREL_ENTRY_FOLDER && Kyrel_SetCurrentFolder(file, name) == KYREL_RESULT_SUCCESS) {
            /* Each level keeps its own search, so the outer one goes on after the return. The
               folder is left again before the result is tested, so an early stop also restores the
               current folder. */
            const int stopped = VisitEmitters(file, visit, data);
            Kyrel_SetCurrentFolder(file, "..");
            if (stopped) {
                return 1;
            }
        }
    }
    return 0;
}

/* The buffer behind data must hold 1024 bytes, as the one in LoadEmitter does. */
static int KeepFirst(const char* path, void* data) {
    snprintf(data, 1024, "%s", path);
    return 1;
}

static int PrintPath(const char* path, void* data) {
    (void)data;
    fprintf(stderr, "  %s\n", path);
    /* Zero keeps the visit going, so every emitter is listed. */
    return 0;
}

int LoadEmitter(const char* path, const char* entry) {
    char first[1024] = "";
    int emitter;
    const int file = Kyrel_OpenFile(path);
    /* Tested before the general failure below, to give this case its own message. */
    if (file == KYREL_RESULT_UNSUPPORTED) {
        fprintf(stderr, "kyrel_demo: %s comes from an editor version this library no longer reads\n", path);
        return 0;
    }
    if (file < 1) {
        fprintf(stderr, "kyrel_demo: %s cannot be opened as an effect file: missing, unreadable or damaged\n", path);
        return 0;
    }
    if (entry == NULL) {
        if (!VisitEmitters(file, KeepFirst, first)) {
            fprintf(stderr, "kyrel_demo: %s holds no emitter\n", path);
            return 0;
        }
        /* The entry now points into this function's own buffer, which lasts until it returns. */
        entry = first;
    }
    emitter = Kyrel_LoadEmitter(file, entry);
    if (emitter == 0) {
        fprintf(stderr, "kyrel_demo: %s has no emitter %s; it has:\n", path, entry);
        VisitEmitters(file, PrintPath, NULL);
        return 0;
    }
    printf("kyrel_demo: playing %s of %s\n", entry, path);
    return emitter;
}
