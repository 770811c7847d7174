/* A C program that uses the installed text-normalization library through its header alone. */
#include <TextNorm/textnorm.h>

#include <stdio.h>
#include <string.h>

int main(void) {
    char* spoken = nemo_tn_fst("abc", "en");
    /* The language code must match in case: "en" has to give a string, while "EN" has to give
       NULL. */
    if (!spoken || nemo_tn_fst("abc", "EN") != NULL) {
        fprintf(stderr, "textnorm-consumer: unexpected answers from nemo_tn_fst\n");
        return 1;
    }
    char* sentence = nemo_tn_normalize_sentence("paid $5");
    if (!sentence || strcmp(sentence, "paid five dollars") != 0) {
        fprintf(stderr, "textnorm-consumer: unexpected answer from nemo_tn_normalize_sentence\n");
        return 1;
    }
    printf("%s %s\n", nemo_version(), spoken);
    /* Strings the library returned go back to it through its own function, after the last print
       that reads them. */
    nemo_free_string(spoken);
    nemo_free_string(sentence);
    return strcmp(nemo_version(), "0.3.0") == 0 ? 0 : 1;
}
