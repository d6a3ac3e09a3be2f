/* A host in plain C: reads the version, converts a text, sets an axis convention and uses a stream. */
#include <kyrel/kyrel.h>
#include <stdio.h>
#include <string.h>

/* Returns 1 at the first check that fails, before DestroyAll. */
int main(void) {
    const char* version = Kyrel_GetVersion();
    if (version == NULL || strcmp(version, "Kyrel Particles API 3D 3.34") != 0) {
        fprintf(stderr, "unexpected version\n");
        return 1;
    }
    /* The bytes C3 BC are U+00FC in UTF-8, so the text becomes the two units 4B and FC and a
       closing zero. */
    const uint16_t* wide = Kyrel_UTF8to16("K\xC3\xBC");
    if (wide == NULL || wide[0] != 'K' || wide[1] != 0xFC || wide[2] != 0) {
        fprintf(stderr, "conversion failed\n");
        return 1;
    }
    if (Kyrel_SetAxis(KYREL_AXIS_pYnXpZ) != KYREL_RESULT_SUCCESS || Kyrel_GetAxis() != KYREL_AXIS_pYnXpZ) {
        fprintf(stderr, "axis convention not taken\n");
        return 1;
    }
    int stream = Kyrel_StreamOpenMemory(NULL, 0, KYREL_STREAM_WRITE);
    const char text[] = "kyrel";
    if (stream < 1 || Kyrel_StreamWrite(stream, text, 5) != 5 || Kyrel_StreamGetLength(stream) != 5 ||
        Kyrel_StreamSetMode(stream, KYREL_STREAM_READ) != KYREL_RESULT_SUCCESS) {
        fprintf(stderr, "stream failed\n");
        return 1;
    }
    char back[8] = {0};
    /* Asks for eight bytes where five are stored, so the count returned must be 5. The terminator
       was not written to the stream; strcmp finds the end in the zeros that back starts with. */
    if (Kyrel_StreamRead(stream, back, sizeof back) != 5 || strcmp(back, text) != 0 ||
        Kyrel_StreamClose(stream) != KYREL_RESULT_SUCCESS) {
        fprintf(stderr, "stream read failed\n");
        return 1;
    }
    Kyrel_DestroyAll();
    printf("%s\n", version);
    return 0;
}
