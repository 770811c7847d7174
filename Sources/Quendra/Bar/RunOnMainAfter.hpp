#pragma once
// The bar's delayed steps: `work` runs once on the main loop after `seconds`. There is no way to
// cancel it; a step that a newer one may overtake compares the bar's generation when it runs.
#include "Platform/Foundation/Executor.hpp"

#include <functional>

namespace quendra {

inline void runOnMainAfter(foundation::MainLoop& mainLoop, double seconds, std::function<void()> work) {
    mainLoop.postAfter(seconds, std::move(work));  // the handle is dropped: nothing can cancel it
}

}  // namespace quendra
