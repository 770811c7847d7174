/*
 * Holds one target id and tells its observers whenever it is set. A flash sets the target at once
 * and posts a delayed clear on the loop, so observers hear of it twice: once with the id and once
 * with none.
 */
#include "Sources/Quendra/SettingsWindow/SettingsHighlight.hpp"

#include "Platform/Foundation/Executor.hpp"
#include "Platform/Foundation/RunLoop.hpp"

namespace quendra {

SettingsHighlight::SettingsHighlight(foundation::MainLoop& loop)
    : loop_(loop), alive_(std::make_shared<SettingsHighlight*>(this)) {}

SettingsHighlight::~SettingsHighlight() { clear_.invalidate(); }

SettingsHighlight& SettingsHighlight::shared() {
    // Never deleted, so it stays valid while other static objects are destroyed at exit.
    static SettingsHighlight* highlight = new SettingsHighlight(foundation::RunLoop::main());
    return *highlight;
}

void SettingsHighlight::flash(const std::string& anchorID, double seconds) {
    // Without this, an earlier flash's clear would put out the new light too soon.
    clear_.invalidate();
    setTarget(anchorID);
    // The clear holds the highlight weakly: a highlight gone by then is left alone.
    std::weak_ptr<SettingsHighlight*> weak = alive_;
    clear_ = loop_.postAfter(seconds, [weak] {
        if (auto highlight = weak.lock()) (*highlight)->setTarget(std::nullopt);
    });
}

void SettingsHighlight::setTarget(std::optional<std::string> target) {
    target_ = std::move(target);
    observers_.notify(target_);
}

}  // namespace quendra
