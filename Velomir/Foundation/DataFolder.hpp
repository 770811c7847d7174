#pragma once
// The speech package's own folder in the user's data folder: <Application Support>/Velomir
// ($XDG_DATA_HOME/Velomir, default ~/.local/share/Velomir), with the model cache in its "Models".
// One policy for every engine: with no absolute data folder (a HOME such as "relative/dir" and
// no absolute XDG_DATA_HOME) there is none, and the call fails with DataFolderError rather than
// put models below the working folder or the temporary one.
#include <filesystem>
#include <stdexcept>

namespace velomir {

class DataFolderError : public std::runtime_error {
public:
    DataFolderError();  // "Application Support directory not found"
};

std::filesystem::path velomirDataFolder();

}  // namespace velomir
