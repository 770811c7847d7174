#pragma once
// The logger of the hub client's cache, download, retry and load steps ("DownloadUtils").
namespace velomir {

class AppLogger;

// Created once, on first use.
const AppLogger& downloadLogger();

}  // namespace velomir
