/*
 * Loads FFmpeg's shared libraries with dlopen and fills a table of function pointers, once per
 * process. The table or the failure text is kept in one static that library() and loadedLibrary()
 * share: the first throws the stored failure, the second answers null. A failed load is not tried
 * again.
 */
#include "Platform/AVFoundation/FFmpegLibrary.hpp"

#include "Platform/Foundation/Error.hpp"

#include <dlfcn.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace avfoundation::ffmpeg {

namespace {

// The libraries by their versioned names (the build's FFmpeg, QUENDRA_FFMPEG_LIBRARIES:
// colon-separated, those the others need first), so that a program never needs the development
// package's unversioned links.
std::vector<std::string> libraryNames() {
    std::vector<std::string> names;
    const std::string list = QUENDRA_FFMPEG_LIBRARIES;
    // Empty names are skipped: "a::b" gives a and b, with start going 0, 2, 3 and then 5, past the
    // end.
    for (std::size_t start = 0; start <= list.size();) {
        const std::size_t end = std::min(list.find(':', start), list.size());
        if (end > start) names.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

struct LoadedLibraries {
    Library functions;
    std::optional<std::string> failure;
};

LoadedLibraries loadLibraries() {
    LoadedLibraries loaded;
    std::vector<void*> handles;
    for (const auto& name : libraryNames()) {
        // RTLD_NOW makes an unresolved symbol fail here rather than in the middle of a later call.
        // RTLD_LOCAL keeps the symbols out of the global scope, which is why they are looked up
        // handle by handle below.
        void* handle = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = ::dlerror();
            loaded.failure = "FFmpeg's library " + name + " could not be loaded: " + (why ? why : "unknown failure");
            return loaded;
        }
        // Kept loaded for the rest of the program.
        handles.push_back(handle);
    }
    // The first library that has the symbol wins. Only the first missing name is recorded, and the
    // search goes on with null for that entry.
    const auto find = [&](const char* symbol) -> void* {
        for (void* handle : handles)
            if (void* address = ::dlsym(handle, symbol)) return address;
        if (!loaded.failure) loaded.failure = std::string("FFmpeg's libraries lack the function ") + symbol;
        return nullptr;
    };
// The pointer type comes from FFmpeg's own declaration, so each entry keeps the prototype of its
// header.
#define QUENDRA_FFMPEG_FIND(name) \
    loaded.functions.name = reinterpret_cast<decltype(&::name)>(find(#name));
    QUENDRA_FFMPEG_FUNCTIONS(QUENDRA_FFMPEG_FIND)
#undef QUENDRA_FFMPEG_FIND
    return loaded;
}

// The language runs a static's initialiser once, and other threads arriving meanwhile wait for it.
const LoadedLibraries& librariesLoadedOnce() {
    static const LoadedLibraries loaded = loadLibraries();
    return loaded;
}

}  // namespace

const Library& library() {
    const LoadedLibraries& loaded = librariesLoadedOnce();
    if (loaded.failure)
        throw foundation::Error(foundation::kCocoaErrorDomain, foundation::CocoaErrorCode::fileReadUnknown,
                                "Audio files cannot be read: " + *loaded.failure);
    return loaded.functions;
}

const Library* loadedLibrary() noexcept {
    const LoadedLibraries& loaded = librariesLoadedOnce();
    return loaded.failure ? nullptr : &loaded.functions;
}

}  // namespace avfoundation::ffmpeg
