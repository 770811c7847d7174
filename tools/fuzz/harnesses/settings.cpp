// defaults.json: read to values or refused; what it reads as is written and read back the same.
#include "Platform/Foundation/UserDefaults.hpp"
#include "tools/fuzz/harnesses/FuzzInput.hpp"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string problem;
    auto values = foundation::UserDefaults::decode(fuzzharness::text(data, size), problem);
    if (!values) return 0;
    auto again = foundation::UserDefaults::decode(foundation::UserDefaults::encode(*values), problem);
    if (!again || *again != *values) std::abort();  // written settings must read back unchanged
    return 0;
}
