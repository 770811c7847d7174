// The C interface: arguments checked, the language's normalizer run, the result handed over as a
// malloc'd C string. No exception crosses into C: a fault inside the library ends the process.
#include "TextNorm/lib/textnorm.h"

#include "TextNorm/fst/normalizers.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

namespace {

char* handedOver(const std::string& result) {
    // A C string cannot carry a NUL byte of its own.
    if (result.find('\0') != std::string::npos) return nullptr;
    auto* copy = static_cast<char*>(std::malloc(result.size() + 1));
    if (!copy) return nullptr;
    std::memcpy(copy, result.c_str(), result.size() + 1);
    return copy;
}

[[noreturn]] void internalFault(const char* what) {
    std::fprintf(stderr, "velomir-textnorm: internal fault: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" char* nemo_tn_fst(const char* text, const char* lang) {
    if (!text || !lang) return nullptr;
    const std::string_view input(text);
    const std::string_view code(lang);
    if (!unicode::isValidUTF8(input) || !unicode::isValidUTF8(code)) return nullptr;
    const auto* normalizer = textnorm::fst::normalizerFor(code);
    if (!normalizer) return nullptr;
    try {
        return handedOver(normalizer->normalize(input));
    } catch (const std::exception& error) {
        internalFault(error.what());
    } catch (...) {
        internalFault("unknown exception");
    }
}

extern "C" void nemo_free_string(char* s) { std::free(s); }

extern "C" const char* nemo_version(void) {
    static const char version[] = "0.3.0";
    return version;
}
