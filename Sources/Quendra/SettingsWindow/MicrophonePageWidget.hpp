#pragma once
// The Microphone page as a Qt widget over its view model: the picker, the order list (drag and
// drop, up and down buttons), the captions and the "Now" box. It redraws itself whenever the
// settings or the router change. Rows that the settings search can jump to carry the property
// "settingsAnchor" ("mic.choice", "mic.order", "mic.order.<n>"). Qt stays out of this header.
#include <memory>

class QWidget;

namespace quendra {

class MicrophoneSettings;

// The view model must outlive the page.
std::unique_ptr<QWidget> makeMicrophonePage(MicrophoneSettings& model, QWidget* parent = nullptr);

}  // namespace quendra
