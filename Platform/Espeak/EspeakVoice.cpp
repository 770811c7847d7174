/*
 * Speaks utterances and writes them to buffers with espeak-ng, whose single global state is used
 * on the voice's serial queue. speak and write post the synthesis there and hand the result back
 * to the main loop, where players and callbacks belong. Each spoken utterance has a Speaking
 * record, whose `over` flag lets late results and buffer callbacks see that it has ended. Posted
 * work holds Impl weakly, so it does not keep a destroyed voice alive.
 */
#include "Platform/Espeak/EspeakVoice.hpp"

#include "Platform/Espeak/EspeakSpeech.hpp"
#include "Platform/Foundation/Executor.hpp"
#include "Platform/Foundation/RunLoop.hpp"

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace espeakdesktop {
namespace {

// Set just around espeak_Synth and null otherwise. It needs no lock because collect runs inside
// that call, on the same queue.
Synthesis* collecting = nullptr;  // the synthesis under way, on the voice's queue

// Called by espeak-ng with each chunk of samples and its events; returning 0 goes on and 1 stops
// the synthesis.
int collect(short* samples, int count, espeak_EVENT* events) {
    if (!collecting) return 1;
    for (int i = 0; i < count; ++i) collecting->samples.push_back(float(samples[i]) / 32768.0f);
    for (espeak_EVENT* event = events; event && event->type != espeakEVENT_LIST_TERMINATED; ++event)
        if (event->type == espeakEVENT_WORD)
            collecting->words.push_back(
                {{size_t(event->text_position), size_t(event->length)},
                 size_t(std::max(0, event->audio_position)) * size_t(collecting->sampleRate) / 1000});
    return 0;
}

// espeak-ng's one state: initialized once, used only on the voice's queue.
int initializedSampleRate() {
    // The static runs the initialization once and keeps its result, so a failure is remembered too
    // and not retried.
    static const int rate = [] {
        // Synchronous output makes espeak_Synth return only after the last callback, which lets
        // `collecting` point to a local. DONT_EXIT makes missing voice data an error result
        // instead of ending the process.
        int sampleRate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 100, nullptr, espeakINITIALIZE_DONT_EXIT);
        if (sampleRate > 0) espeak_SetSynthCallback(collect);
        return sampleRate;
    }();
    return rate;
}

// The user's language from the environment, as espeak-ng names languages ("en_US.UTF-8" →
// "en-us"); English when none is set.
std::string environmentLanguage() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value) continue;
        // A variable that names no language does not end the search: with LC_ALL=C and
        // LANG=de_DE.UTF-8 the result is "de-de".
        if (std::string language = languageOfLocale(value); !language.empty()) return language;
    }
    return "en";
}

// espeak-ng's voices as it lists them; on the voice's queue. Its languages are a priority byte
// and a name, repeated until a zero byte.
std::vector<ListedVoice> listedVoices() {
    std::vector<ListedVoice> list;
    const espeak_VOICE** voices = espeak_ListVoices(nullptr);
    for (size_t i = 0; voices && voices[i]; ++i) {
        ListedVoice voice{voices[i]->name ? voices[i]->name : "", {}};
        // For the bytes 2 "en-us" 0 3 "en" 0 0 the first round reads priority 2 and moves on by 1
        // + 5 + 1 = 7 to the 3; the second ends on the closing zero.
        for (const char* at = voices[i]->languages; at && *at;) {
            const int priority = static_cast<unsigned char>(*at);
            const std::string name(at + 1);
            voice.languages.emplace_back(priority, name);
            at += 1 + name.size() + 1;
        }
        list.push_back(std::move(voice));
    }
    return list;
}

// The utterance's voice, else the voice of the user's language (its region's, else the
// language's default voice), else English's.
bool chooseVoice(const avfoundation::Utterance& utterance) {
    // A voice asked for by name gets no substitute: if espeak-ng can't set it, the synthesis stays
    // empty.
    if (utterance.voiceIdentifier) return espeak_SetVoiceByName(utterance.voiceIdentifier->c_str()) == EE_OK;
    const auto voices = listedVoices();
    auto chosen = voiceFor(voices, environmentLanguage());
    if (!chosen) chosen = voiceFor(voices, "en");
    return chosen && espeak_SetVoiceByName(voices[*chosen].name.c_str()) == EE_OK;
}

// On the voice's queue. Words come as byte ranges of the text, in order.
Synthesis synthesize(const avfoundation::Utterance& utterance) {
    Synthesis synthesis;
    synthesis.sampleRate = initializedSampleRate();
    // The empty result is how failure is reported: play ends the utterance as not finished, and
    // write calls `done` without a buffer.
    if (utterance.text.empty() || !chooseVoice(utterance)) return synthesis;
    // espeak-ng keeps its parameters between calls, so both are set anew for each utterance.
    espeak_SetParameter(espeakRATE, wordsPerMinute(utterance.rate), 0);
    espeak_SetParameter(espeakPITCH, espeakPitch(utterance.pitchMultiplier), 0);
    collecting = &synthesis;
    // The size includes the closing zero byte. POS_CHARACTER only qualifies the start position,
    // which is 0.
    espeak_Synth(utterance.text.c_str(), utterance.text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr,
                 nullptr);
    collecting = nullptr;
    const float volume = std::clamp(utterance.volume, 0.0f, 1.0f);
    for (float& sample : synthesis.samples) sample *= volume;
    for (auto& at : synthesis.words) {
        at.word = byteRange(utterance.text, int(at.word.offset), int(at.word.length));
        // A word event may lie past the last sample; the clamp keeps the cuts made in play inside
        // the samples.
        at.sample = std::min(at.sample, synthesis.samples.size());
    }
    return synthesis;
}

}  // namespace

// An utterance being spoken; main loop only.
struct Speaking {
    std::unique_ptr<avfoundation::TimePitchPlayer> player;
    std::function<void(bool)> completion;
    std::function<void(avfoundation::SpokenWord)> willSpeakWord;
    bool over = false;
};

// Shared, so that queue tasks and buffer callbacks can hold it weakly. The main loop and the
// output are only referenced and must outlive it.
struct EspeakVoice::Impl : std::enable_shared_from_this<EspeakVoice::Impl> {
    foundation::MainLoop& mainLoop;
    avfoundation::AudioOutput& output;
    foundation::SerialQueue queue{"Quendra.systemVoice"};
    std::shared_ptr<Speaking> speaking;  // main loop only

    Impl(foundation::MainLoop& loop, avfoundation::AudioOutput& out) : mainLoop(loop), output(out) {}

    // Ends an utterance once, whichever of finishing, failing or being stopped comes first. The
    // completion is posted, not called, so it can't run in the middle of speak or stopSpeaking,
    // and it needs nothing of Impl when it runs.
    void end(const std::shared_ptr<Speaking>& which, bool finished) {
        if (which->over) return;
        which->over = true;
        // Leaves `speaking` alone if another utterance has taken its place.
        if (speaking == which) speaking.reset();
        if (which->completion) mainLoop.post([completion = which->completion, finished] { completion(finished); });
    }

    // On the main loop: one buffer per word, so a word's turn comes when the buffer before it
    // has played.
    void play(const std::shared_ptr<Speaking>& which, Synthesis synthesis) {
        // The utterance was stopped or replaced while it was being synthesized.
        if (which->over) return;
        if (synthesis.samples.empty()) return end(which, false);
        which->player = output.makePlayer();
        std::vector<size_t> cuts{0};
        // The maximum keeps the cuts from running backwards, which would make an invalid range
        // below. Words at samples 1000 and 6000 of 11000 give the cuts 0, 1000, 6000, 11000 and so
        // three buffers, the first being what precedes the first word.
        for (auto& at : synthesis.words) cuts.push_back(std::max(cuts.back(), at.sample));
        cuts.push_back(synthesis.samples.size());
        for (size_t i = 0; i + 1 < cuts.size(); ++i) {
            std::vector<float> part(synthesis.samples.begin() + std::ptrdiff_t(cuts[i]),
                                    synthesis.samples.begin() + std::ptrdiff_t(cuts[i + 1]));
            std::optional<avfoundation::SpokenWord> next;
            // Buffer i comes before word i, so its end announces that word; the last buffer has no
            // word after it and ends the utterance.
            if (i < synthesis.words.size()) next = synthesis.words[i].word;
            which->player->schedule({std::move(part), synthesis.sampleRate, 1}, [weak = weak_from_this(), which, next] {
                auto self = weak.lock();
                if (!self || which->over) return;
                if (!next) return self->end(which, true);
                if (which->willSpeakWord) which->willSpeakWord(*next);
            });
        }
        which->player->play();
    }
};

std::unique_ptr<EspeakVoice> EspeakVoice::make(foundation::MainLoop& mainLoop, avfoundation::AudioOutput& output) {
    auto impl = std::make_shared<Impl>(mainLoop, output);
    int rate = 0;
    // Initialization must happen on the queue as well, and make waits for it because the result
    // decides whether there is a voice.
    impl->queue.sync([&] { rate = initializedSampleRate(); });
    if (rate <= 0) return nullptr;
    return std::unique_ptr<EspeakVoice>(new EspeakVoice(std::move(impl)));
}

EspeakVoice::EspeakVoice(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

EspeakVoice::~EspeakVoice() {
    stopSpeaking();
    // Waits for a synthesis that is still running or queued, so destruction can take as long as
    // that does.
    impl_->queue.sync([] {});  // nothing of ours runs on it any more
}

std::vector<avfoundation::Voice> EspeakVoice::voices() const {
    std::vector<avfoundation::Voice> list;
    // Blocks the caller until the queue is free, including any synthesis under way.
    impl_->queue.sync([&] {
        const auto voices = listedVoices();
        for (size_t i : readingOrder(voices)) {
            const auto& voice = voices[i];
            const std::string language = voice.languages.empty() ? std::string() : voice.languages.front().second;
            list.push_back({voice.name, voice.name, languageTag(language)});
        }
    });
    return list;
}

std::string EspeakVoice::currentLanguageCode() const { return languageTag(environmentLanguage()); }

void EspeakVoice::speak(const avfoundation::Utterance& utterance, std::function<void(bool finished)> completion,
                        std::function<void(avfoundation::SpokenWord)> willSpeakWord) {
    // The previous utterance's completion is posted with false before the new one begins.
    stopSpeaking();
    auto which = std::make_shared<Speaking>();
    which->completion = std::move(completion);
    which->willSpeakWord = std::move(willSpeakWord);
    // Set before the synthesis starts, so isSpeaking is already true while no sound is out yet.
    impl_->speaking = which;
    std::weak_ptr<Impl> weak = impl_;
    // The utterance is copied into the task, since the caller's reference need not last until the
    // queue gets to it.
    impl_->queue.post([weak, which, utterance] {
        auto synthesis = synthesize(utterance);
        if (auto impl = weak.lock())
            impl->mainLoop.post([weak, which, synthesis = std::move(synthesis)]() mutable {
                if (auto impl = weak.lock()) impl->play(which, std::move(synthesis));
            });
    });
}

void EspeakVoice::stopSpeaking() {
    // This copy keeps the record alive after end has reset `speaking`.
    auto which = impl_->speaking;
    if (!which) return;
    impl_->end(which, false);
    // `over` is already set, so a buffer callback that runs because of the stop does nothing.
    // There is no player yet while the utterance is still being synthesized.
    if (which->player) which->player->stop();
}

bool EspeakVoice::isSpeaking() const { return impl_->speaking != nullptr; }

// Does not touch `speaking`: writing neither interrupts speech nor is cancelled by stopSpeaking,
// though both wait their turn on the same queue.
void EspeakVoice::write(const avfoundation::Utterance& utterance,
                        std::function<void(const avfoundation::AudioBuffer&)> onBuffer, std::function<void()> done) {
    std::weak_ptr<Impl> weak = impl_;
    impl_->queue.post([weak, utterance, onBuffer = std::move(onBuffer), done = std::move(done)] {
        auto synthesis = synthesize(utterance);
        if (auto impl = weak.lock())
            impl->mainLoop.post([synthesis = std::move(synthesis), onBuffer, done] {
                if (!synthesis.samples.empty() && onBuffer) onBuffer({synthesis.samples, synthesis.sampleRate, 1});
                if (done) done();
            });
    });
}

}  // namespace espeakdesktop
