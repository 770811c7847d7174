/* The text-normalization library's C interface (libvelomir-textnorm).
 *
 * Strings in are NUL-terminated UTF-8. A string the library returns belongs to the caller until
 * it is handed back, once, to nemo_free_string; NULL means no result (also when the work for one
 * text failed, as when memory ran out). There is no set-up or
 * shut-down call: grammars load on first use and stay until the process ends. Every function
 * may be called from any thread at the same time. */
#ifndef VELOMIR_TEXTNORM_H
#define VELOMIR_TEXTNORM_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Written text as spoken text in one language: "de", "en", "es", "fr", "hi", "ja" or "zh"
 * (lower case, exactly). NULL for a NULL argument, text or code that is not valid UTF-8, or any
 * other code; a text the grammars have no reading of comes back unchanged. A text longer than 2 KB
 * is normalized sentence by sentence (a sentence longer than that in pieces cut at spaces), the
 * white space between them kept as written, so memory stays bounded and time grows with the
 * text; a word longer than 2 KB is kept as written. */
char* nemo_tn_fst(const char* text, const char* lang);

/* English written text as spoken text by the hand-written rules. nemo_tn_normalize offers the
 * whole trimmed text to the rules and gives it back trimmed when none reads it;
 * nemo_tn_normalize_sentence reads it span by span (at most 16 tokens each), so that "I paid $5"
 * becomes "I paid five dollars", white-space runs become single spaces and an empty or all-blank
 * text gives "". NULL for NULL or text that is not valid UTF-8. */
char* nemo_tn_normalize(const char* text);
char* nemo_tn_normalize_sentence(const char* text);

/* Releases a string returned by the library; NULL is ignored. */
void nemo_free_string(char* s);

/* Spoken English as written English over the whole text ("five dollars" gives "$5"): the user's
 * rules first, then the built-in readings; a text none reads as a whole comes back trimmed. NULL
 * for NULL or text that is not valid UTF-8. */
char* nemo_normalize(const char* text);

/* The same on spans of the text: at each place the longest run of at most 16 tokens that a
 * reading rewrites is replaced ("i paid five dollars" gives "i paid $5"). The options: nonzero
 * grouped_numbers reads numbers as digit groups ("nineteen eighty four" gives "1984"), nonzero
 * keep_second keeps a lone "second" a word, max_span_tokens 0 stands for 16. */
char* nemo_normalize_sentence(const char* text);
char* nemo_normalize_sentence_with_options(const char* text, int32_t grouped_numbers, uint32_t max_span_tokens,
                                           int32_t keep_second);

/* The user's replacement rules of the spoken-to-written direction, for this process only. A key
 * is kept lower-cased (white space kept) and matches a whole trimmed piece of text in any case;
 * adding an existing key replaces its value. A NULL or invalid UTF-8 argument adds nothing and
 * removes nothing (false). */
void nemo_add_rule(const char* key, const char* value);
bool nemo_remove_rule(const char* key);
void nemo_clear_rules(void);
uint64_t nemo_rule_count(void);

/* The library's version, "0.3.0": a static string, never released. */
const char* nemo_version(void);

#ifdef __cplusplus
}
#endif

#endif
