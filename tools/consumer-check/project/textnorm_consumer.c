/* A C program that uses the installed text-normalization library through its header alone. */
#include <TextNorm/textnorm.h>

#include <stdio.h>
#include <string.h>

int main(void) {
    char* spoken = nemo_tn_fst("abc", "en");
    if (!spoken || nemo_tn_fst("abc", "EN") != NULL) {
        fprintf(stderr, "textnorm-consumer: unexpected answers from nemo_tn_fst\n");
        return 1;
    }
    printf("%s %s\n", nemo_version(), spoken);
    nemo_free_string(spoken);
    return strcmp(nemo_version(), "0.3.0") == 0 ? 0 : 1;
}
