// A kept cancelled recording through the pipeline: its recognition, and the finishing for the
// app it was meant for (the end phrase off, the app's profile and cleanup level, a snippet said
// on its own, spoken formatting or the cleaner, paragraphs, the dictionary); never read aloud.
#include "Sources/Quendra/Dictation/FinishRun.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Dictation/DictationSession.hpp"
#include "Sources/Quendra/Settings/CommandWord.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Vocabulary/DictionaryReplacement.hpp"
#include "Sources/Quendra/Vocabulary/EndPhrases.hpp"
#include "Sources/Quendra/Vocabulary/PhraseSpotter.hpp"

namespace quendra {

void FinishPipeline::transcribeKept(std::vector<float> samples, CancelKeeper::Target target,
                                    CancelKeeper::Answer done) {
    const auto& settings = session_.core().services().settings;
    offMain([samples = std::move(samples), fromWake = target.fromWake, dictionary = settings.dictionary.get(),
             wakePhrase = settings.wakePhrase.get(), done = std::move(done)](FinishPipeline& self) {
        std::string text;
        try {
            if (self.s_.transcribe) text = self.s_.transcribe(samples).text;
        } catch (...) {
            text.clear();  // nothing to keep
        }
        text = applyDictionary(text, dictionary);
        if (fromWake) {
            auto spots = spotPhrase(text, wakePhrase, 2);
            if (!spots.empty()) text = spots.front().rest;
        }
        self.onMain([done, text](FinishPipeline&) { done(text); });
    });
}

void FinishPipeline::finishKept(std::string text, CancelKeeper::Target target, CancelKeeper::Answer done) {
    const auto& settings = session_.core().services().settings;
    std::vector<std::string> phrases;
    for (auto phrase : {settings.activeFinishPhrase(), settings.activeSendPhrase()})
        if (!phrase.empty()) phrases.push_back(phrase);
    if (auto match = endPhraseMatch(text, phrases)) text = match->before;

    DictationText::FinishInput input;
    input.text = std::move(text);
    input.readPhrase = unicode::lowercased(commandWordDisplay(CommandWord::current())) + " read";
    input.profile = settings.appProfile(target.bundleID);
    input.level = levelInForce(input.profile, settings.cleanup);
    input.app = target.app;
    input.dictionary = settings.dictionary;
    input.snippets = settings.snippets;
    offMain([input = std::move(input), done = std::move(done)](FinishPipeline& self) {
        // The read phrase finishes as no text: a kept recording never reads aloud.
        auto finished = DictationText::finishText(input, self.session_.core().services().cleaner).text;
        self.onMain([done, finished](FinishPipeline&) { done(finished); });
    });
}

void FinishPipeline::appendHistory(HistoryItem item) {
    if (s_.appendHistory) s_.appendHistory(std::move(item));
}

}  // namespace quendra
