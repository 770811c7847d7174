#pragma once
// The one progress line of an attempt: the stage the installer reports, turned into a step
// label, an optional detail (megabytes received) and a bar of one segment per step.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quendra::PreviousVersion {

struct Downloading {
    int64_t received = 0, total = 0;  // a total below 1: none known
    bool operator==(const Downloading&) const = default;
};
struct Verifying {
    bool operator==(const Verifying&) const = default;
};
struct Installing {
    bool operator==(const Installing&) const = default;
};
struct Restarting {
    bool operator==(const Restarting&) const = default;
};
using Stage = std::variant<Downloading, Verifying, Installing, Restarting>;
// 0 for downloading up to 3 for restarting: stages only move forward.
int rank(const Stage& stage);

struct Segment {
    enum class Kind { filling, empty, busy, full };
    Kind kind = Kind::empty;
    double fraction = 0;  // of a filling segment, 0 to 1
    bool operator==(const Segment&) const = default;
};

struct Line {
    std::string label;
    std::optional<std::string> detail;
    std::vector<Segment> segments;
    bool operator==(const Line&) const = default;
};

// Three steps in place (download, check, install), two when the archive is only saved.
Line line(const Stage& stage, bool inPlace, const std::string& version);
std::string stepLabel(int step, int steps, const std::string& text);
// "Step 1 of 3: Downloading" ... as texts: label, detail or "-", then "empty", "busy", "full" or
// "fill <percent>%" per segment.
std::vector<std::string> lineTexts(const Line& line);

}  // namespace quendra::PreviousVersion

namespace quendra::PreviousVersionInstaller {

// "12.4 of 48 MB", "16 of 16 MB", or "12.4 MB" without a known total.
std::string progressText(int64_t done, int64_t total);

}  // namespace quendra::PreviousVersionInstaller
