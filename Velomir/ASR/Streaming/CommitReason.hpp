#pragma once
// Why live text moved from the ghost part to the committed part: a punctuation mark in the
// recognizer's text (with the mark), a quiet spell of the debounce time-out, a request, or the
// end of an utterance. Compared by value, the mark included.
#include <string>

namespace velomir {

struct CommitReason {
    enum class Kind { punctuation, debounceTimeout, manualCommit, endOfUtterance };

    Kind kind = Kind::manualCommit;
    std::string mark;  // the punctuation character that committed; empty for the other kinds

    static CommitReason punctuation(std::string mark) { return {Kind::punctuation, std::move(mark)}; }
    static CommitReason debounceTimeout() { return {Kind::debounceTimeout, {}}; }
    static CommitReason manualCommit() { return {Kind::manualCommit, {}}; }
    static CommitReason endOfUtterance() { return {Kind::endOfUtterance, {}}; }

    bool operator==(const CommitReason&) const = default;
};

// "punctuation('.')", "debounceTimeout", "manualCommit", "endOfUtterance".
std::string description(const CommitReason& reason);

}  // namespace velomir
