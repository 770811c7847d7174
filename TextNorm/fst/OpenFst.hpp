#pragma once
// The one door to OpenFst. Debian 12's OpenFst headers compile only as C++17, so every OpenFst
// call lives in OpenFst.cpp, a target of its own built as C++17, and this header names no
// OpenFst type: the rest of the library (C++20) sees an opaque grammar, a way to read one, a way
// to apply one and a way to give one back.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::openfst {

// A weighted byte transducer over the tropical semiring, read-only once made.
class Grammar;

// Reads an OpenFst binary file of type "vector" with standard (tropical) arcs from `size` bytes;
// nullptr when the bytes are not one. The grammar's property bits are all computed here:
// OpenFst caches them on the shared object, and a composition that had to find one out would
// write it while other threads read the same grammar.
Grammar* readGrammar(const char* bytes, std::size_t size, const char* sourceName);
void releaseGrammar(Grammar* grammar);
std::size_t stateCount(const Grammar& grammar);

// The output bytes of the best path of `grammar` over the bytes of `text` (nonzero output labels
// in path order), or nothing when no path accepts the text. Ties between final states of equal
// total weight go to the lower state number; the path is read back over at most as many back
// pointers as the search has states, so a grammar with a negative cycle gives nothing rather than
// looping. Safe to call from many threads on one grammar.
std::optional<std::string> bestOutput(const Grammar& grammar, std::string_view text);

// bestOutput, remembered by the grammar for texts of at most rememberedTextBytes bytes (the
// tokens a verbalizer is asked about again and again); a grammar holding rememberedTextCount
// answers forgets them all before it takes the next. Safe from many threads.
inline constexpr std::size_t rememberedTextBytes = 256;
inline constexpr std::size_t rememberedTextCount = 4096;
std::optional<std::string> rememberedBestOutput(const Grammar& grammar, std::string_view text);

// The two ways to compose a text with a grammar: the search bestOutput uses, which enters only
// states that can go on (for a grammar sorted by input label), and OpenFst's own composition of
// every state reached.
enum class Composition { searched, whole };
// The composition of `text` with `grammar` by `route`, trimmed to the states on a path from the
// start to a final state, written out: its property bits, then each state with its final weight
// and its arcs in order. The two routes give the same listing.
std::string compositionListing(const Grammar& grammar, std::string_view text, Composition route);

}  // namespace textnorm::openfst
