/*
 * Turns an attempt's stage into plain display data, without widgets or stored state. line() picks
 * label, detail and bar segments from the stage, taking the detail from progressText(), and
 * lineTexts() flattens the result into strings.
 */
#include "Sources/Quendra/Updates/ProgressLine.hpp"

#include <algorithm>
#include <cmath>

namespace quendra::PreviousVersion {
namespace {

Segment full() { return {Segment::Kind::full, 1}; }
Segment busy() { return {Segment::Kind::busy, 0}; }
Segment empty() { return {Segment::Kind::empty, 0}; }

}  // namespace

// The rank is the alternative's position in the Stage variant, so reordering those types changes
// it.
int rank(const Stage& stage) { return int(stage.index()); }

std::string stepLabel(int step, int steps, const std::string& text) {
    return "Step " + std::to_string(step) + " of " + std::to_string(steps) + ": " + text;
}

Line line(const Stage& stage, bool inPlace, const std::string& version) {
    const int steps = inPlace ? 3 : 2;
    Line made;
    if (auto* download = std::get_if<Downloading>(&stage)) {
        made.label = stepLabel(1, steps, "Downloading");
        made.detail = PreviousVersionInstaller::progressText(download->received, download->total);
        Segment first = busy();
        // A total below 1 is unknown: the segment stays busy and the division is avoided.
        // Otherwise 12,000,000 of 48,000,000 fills 0.25, and the clamp holds a count beyond the
        // total at 1.
        if (download->total >= 1)
            first = {Segment::Kind::filling,
                     std::clamp(double(download->received) / double(download->total), 0.0, 1.0)};
        made.segments = {first, empty(), empty()};
    } else if (std::holds_alternative<Restarting>(stage)) {
        made.label = "Restarting as " + version + "…";
        made.segments = {full(), full(), full()};
    } else if (std::holds_alternative<Installing>(stage) && inPlace) {
        made.label = stepLabel(3, 3, "Installing");
        made.segments = {full(), full(), busy()};
    } else {
        // Takes Verifying, and also Installing when not in place, since a saved archive has no
        // third step.
        made.label = stepLabel(2, steps, "Verifying the download");
        made.segments = {full(), busy(), empty()};
    }
    // Each branch fills three segments; a saved archive keeps the first two.
    made.segments.resize(size_t(steps));
    return made;
}

std::vector<std::string> lineTexts(const Line& line) {
    std::vector<std::string> texts = {line.label, line.detail.value_or("-")};
    for (const auto& segment : line.segments) {
        switch (segment.kind) {
        case Segment::Kind::filling: texts.push_back("fill " + std::to_string(std::llround(segment.fraction * 100)) + "%"); break;
        case Segment::Kind::empty: texts.push_back("empty"); break;
        case Segment::Kind::busy: texts.push_back("busy"); break;
        case Segment::Kind::full: texts.push_back("full"); break;
        }
    }
    return texts;
}

}  // namespace quendra::PreviousVersion

namespace quendra::PreviousVersionInstaller {

std::string progressText(int64_t done, int64_t total) {
    // Rounds to tenths of a megabyte in integers: 12,449,999 bytes give 124, shown as "12.4", and
    // 12,450,000 give 125. Negative counts become 0.
    int64_t tenths = (std::max<int64_t>(done, 0) + 50'000) / 100'000;
    auto decimal = [](int64_t value) { return std::to_string(value / 10) + "." + std::to_string(value % 10); };
    if (total < 1) return decimal(tenths) + " MB";
    int64_t whole = std::llround(double(total) / 1'000'000.0);
    if (whole < 1) whole = 1;
    if (done >= total) return std::to_string(whole) + " of " + std::to_string(whole) + " MB";
    // Rounding the total down could let the count pass it: with 48,300,000 of 48,400,000 bytes,
    // 483 tenths are cut to 480, giving "48.0 of 48 MB".
    tenths = std::min(tenths, whole * 10);
    return decimal(tenths) + " of " + std::to_string(whole) + " MB";
}

}  // namespace quendra::PreviousVersionInstaller
