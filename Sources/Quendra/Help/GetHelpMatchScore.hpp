#pragma once
// The matcher's score over the phrasing sets, where a sentence embedding exists: thresholds
// from the dev set, the held-out set answered by keywords alone and by keywords with matching,
// and the time of a query. Printed as information; one check (the app's thresholds are the dev
// set's) and the speed goal.
#include "Sources/Quendra/Help/SentenceMatcher.hpp"

#include <optional>
#include <string>
#include <vector>

namespace quendra::GetHelp::SelfTestGroups {

struct MatchTally {
    int right = 0, wrongAnswer = 0, noAnswer = 0, didYouMeanRight = 0, didYouMeanWrong = 0, noneAnswered = 0,
        noneOffered = 0;
    void add(const Phrasing& phrasing, const std::optional<std::string>& answer, const std::vector<std::string>& suggested);
};

// The hits of `matcher` for `question`, with the call's milliseconds appended to `times`.
std::vector<SentenceMatcher::Hit> timedNearest(SentenceMatcher& matcher, const std::string& question, std::vector<double>& times);
int matchScore(SentenceMatcher& matcher, const std::vector<Phrasing>& dev, const std::vector<Phrasing>& heldOut, double loadMs);

}  // namespace quendra::GetHelp::SelfTestGroups
