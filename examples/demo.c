/* The example host. For now it shows that the library loads and says which version it is. */
#include <kyrel/kyrel.h>
#include <stdio.h>

int main(void) {
    printf("%s\n", Kyrel_GetVersion());
    return 0;
}
