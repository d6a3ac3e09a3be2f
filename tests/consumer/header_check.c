/* The public header compiles as strict C99 on its own. */
#include <kyrel/kyrel.h>

int main(void) {
    return Kyrel_GetAxis() == 0 ? 0 : 1;
}
