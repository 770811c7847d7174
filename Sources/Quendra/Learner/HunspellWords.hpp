#pragma once
// For the learner's test: the known words of a hunspell dictionary, the way the application
// asks a spell checker whether one lower-cased word is spelled correctly.
#include <filesystem>
#include <hunspell.h>
#include <memory>
#include <string>

namespace quendra::testing {

class HunspellWords {
public:
    // Nothing usable when the dictionary is not installed (see `available`).
    explicit HunspellWords(const std::filesystem::path& stem = "/usr/share/hunspell/en_US") {
        std::error_code error;
        const auto aff = stem.string() + ".aff", dic = stem.string() + ".dic";
        if (std::filesystem::exists(aff, error) && std::filesystem::exists(dic, error))
            handle_.reset(Hunspell_create(aff.c_str(), dic.c_str()));
    }
    bool available() const { return handle_ != nullptr; }
    bool isKnown(const std::string& word) const { return handle_ && Hunspell_spell(handle_.get(), word.c_str()) != 0; }

private:
    struct Destroy {
        void operator()(Hunhandle* handle) const { Hunspell_destroy(handle); }
    };
    std::unique_ptr<Hunhandle, Destroy> handle_;
};

}  // namespace quendra::testing
