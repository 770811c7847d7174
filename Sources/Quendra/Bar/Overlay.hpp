#pragma once
// The recording bar: what it shows in each phase of a dictation, and its live text.
#include "Sources/Quendra/Bar/StyledText.hpp"
#include "Sources/Quendra/Finishing/PowerWords.hpp"

#include <string>
#include <variant>
#include <vector>

namespace quendra {

class Overlay {
public:
    enum class Stage { loadingModel, transcribing, formatting, rewriting };

    struct Outcome {
        enum class Kind { failed, notice, pasted, rewritten, copied, nothingHeard };
        Kind kind = Kind::pasted;
        std::string message;  // failed and notice only
        static Outcome failed(std::string message) { return {Kind::failed, std::move(message)}; }
        static Outcome notice(std::string message) { return {Kind::notice, std::move(message)}; }
        bool operator==(const Outcome&) const = default;
    };

    struct Recording {
        bool handsFree = false;
        bool operator==(const Recording&) const = default;
    };
    struct Processing {
        Stage stage = Stage::transcribing;
        bool operator==(const Processing&) const = default;
    };
    struct Done {
        Outcome outcome;
        bool operator==(const Done&) const = default;
    };
    using Phase = std::variant<Recording, Processing, Done>;

    // The live text as styled runs: words at white 0.92 (0.55 when not `bright`); a mark in bold
    // mark blue and a pill two points smaller in bold pill blue with its blanks made unbreakable,
    // each between narrow no-break spaces and tagged "Quendra.powerRun" for its backing.
    static StyledText liveTextRuns(const std::vector<PowerWords::PreviewRun>& runs, const BarFont& font, bool bright);
};

}  // namespace quendra
