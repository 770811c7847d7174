#pragma once
// The routines of the word-count section of the self-test mode: its check line, the growing
// live texts of a long dictation, and the number a count label begins with. The bar's part,
// `WordCount::renderBarForTest`, lives with the bar.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quendra::WordCount {

// One check line under "word count: ", compared by printed form: a text as itself, a Bool as
// "true" or "false", a list as ["a", "b"] (texts quoted) or [true, false].
void selfTestCheck(const std::string& name, const std::string& got, const std::string& want, int& failures);
void selfTestCheck(const std::string& name, bool got, bool want, int& failures);
void selfTestCheck(const std::string& name, const std::vector<std::string>& got, const std::vector<std::string>& want,
                   int& failures);
void selfTestCheck(const std::string& name, const std::vector<bool>& got, const std::vector<bool>& want, int& failures);

// The successive live texts of a dictation whose bar shows at most `show` of its items, each
// window `step` items on; with `reformat`, every third window of more than 6 items has its middle
// item upper-cased and followed by ",", as a recognizer revising a word. A window that no longer
// begins at the first item starts with "…" in place of its first item.
std::vector<std::string> slidingWindows(const std::vector<std::string>& items, size_t show, size_t step,
                                        const std::string& separator, bool reformat);

// The whole number the text begins with; -1 when there is none (no text, no leading digits, or
// too many of them).
int64_t leadingNumber(const std::optional<std::string>& text);

}  // namespace quendra::WordCount
