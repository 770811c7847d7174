#pragma once
// The working values of one dictation's finish, shared by the pipeline's stage files.
#include "Sources/Quendra/Dictation/FinishPipeline.hpp"

namespace quendra {

struct FinishPipeline::Run {
    FinishRequest request;
    Date requestedAt;  // when the recording was handed over
    Date start;
    double asrSeconds = 0;
    std::string asrLabel;
    Recognition recognition;  // the recognizer's own text and scores
    std::string heardText;    // after the dictionary
    std::optional<EndPhraseOutcome> outcome;
    std::optional<std::string> notice;  // a send phrase that was not accepted
    std::string decidedText;
    Date finishStart;
    std::optional<AppProfile> profile;
    std::optional<std::string> siteNote;
    std::optional<std::string> switchedApp;
    // Commands.
    std::vector<std::string> candidates;
    size_t index = 0;
    Date commandStart;
    // Delivery.
    DictationText::Result result;
    double cleanupSeconds = 0;
    std::optional<std::string> failure;
    bool recognized = false;
    // The dictation stopped waiting for this run (it took too long); what it still brings is
    // kept in History, never typed.
    bool givenUp = false;
    // A run a stop ended: its History item, kept at the stop, which the late text fills in.
    std::optional<HistoryItem> keptAtStop;

    double audioSeconds() const { return double(request.samples.size()) / 16000; }
};

}  // namespace quendra
