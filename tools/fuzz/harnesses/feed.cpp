// The update service's "v1/version" reply: decoded or refused, and whatever passes the checks
// is safe to print.
#include "Sources/Quendra/Updates/ReleaseFeed.hpp"
#include "tools/fuzz/harnesses/FuzzInput.hpp"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quendra::Updater;
    auto release = decodeRelease(std::string(fuzzharness::text(data, size)));
    if (!release || releaseProblem(*release)) return 0;
    for (const auto* value : {&release->version, &release->url})
        if (*value)
            for (unsigned char c : **value)
                if (c < 0x20 || c == 0x7f) std::abort();  // a control character passed the checks
    return 0;
}
