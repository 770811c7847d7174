/*
 * Turns preview runs into styled runs, one for one and in order. The "mark" and "pill" tags set
 * here are what drawRuns later finds its backings by.
 */
#include "Sources/Quendra/Bar/Overlay.hpp"

#include "Platform/Unicode/UnicodeText.hpp"

namespace quendra {
namespace {

constexpr const char* kNarrowNoBreakSpace = "\u202F";
constexpr const char* kNoBreakSpace = "\u00A0";
constexpr double kPillSmaller = 2;
constexpr double kPillBaselineOffset = 1;

}  // namespace

StyledText Overlay::liveTextRuns(const std::vector<PowerWords::PreviewRun>& runs, const BarFont& font, bool bright) {
    using Kind = PowerWords::PreviewRun::Kind;
    const TextStyle plain{font, BarColors::white.withAlpha(bright ? 0.92 : 0.55), 0, std::nullopt};
    const double accentAlpha = bright ? 1 : 0.6;
    StyledText text;
    for (const auto& run : runs) {
        switch (run.kind) {
            case Kind::text: text.runs.push_back({run.text, plain}); break;
            case Kind::mark:
                // The narrow spaces belong to the tagged run, so its backing reaches past the word
                // on both sides. Blanks inside a mark stay plain, so a mark may wrap.
                text.runs.push_back({kNarrowNoBreakSpace + run.text + kNarrowNoBreakSpace,
                                     {{font.pointSize, BarFont::Weight::bold},
                                      BarColors::markBlue.withAlpha(accentAlpha), 0, "mark"}});
                break;
            case Kind::pill:
                // With its blanks made no-break, a pill stays one capsule on one line. At 13.5
                // points its text is 11.5.
                text.runs.push_back(
                    {kNarrowNoBreakSpace + unicode::replacingOccurrences(run.text, " ", kNoBreakSpace) +
                         kNarrowNoBreakSpace,
                     {{font.pointSize - kPillSmaller, BarFont::Weight::bold},
                      BarColors::pillBlue.withAlpha(accentAlpha), kPillBaselineOffset, "pill"}});
                break;
        }
    }
    return text;
}

}  // namespace quendra
