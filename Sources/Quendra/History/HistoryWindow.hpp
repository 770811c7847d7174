#pragma once
// The "Dictation History" window over HistoryWindowModel: a search field with Export… and Clear
// All…, the notice while history is off, the rows (text, time and app, Copy, a context menu),
// the footer, and the empty states. Made once on first open, kept when closed, brought forward
// 0.1 s after every open; its frame is kept by the owner's `keepFrame`.
#include "Sources/Quendra/History/HistoryWindowModel.hpp"

#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace quendra::HistoryWindow {

struct Services {
    HistoryWindowModel::Services model;
    // The settings pages' caption line, when the owner has one (else a plain small label).
    std::function<QWidget*(const std::string& text, QWidget* parent)> caption;
    // Restores and keeps the window's frame (the owner keeps it under "QuendraHistory").
    std::function<void(QWidget& window)> keepFrame;
};

// Once, before the first open.
void configure(Services services);
// Opens the window (made on the first call) and brings it forward 0.1 s later.
void showWindow();
// The window once made; for tests.
QWidget* window();
HistoryWindowModel* model();
// Drops the window and the services (tests, and the end of the application).
void reset();

}  // namespace quendra::HistoryWindow
