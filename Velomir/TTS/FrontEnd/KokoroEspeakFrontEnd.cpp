/*
 * Turns normalized English text into Kokoro phonemes, taking each word from the shipped lexicon
 * first and from espeak-ng otherwise. Words the lexicon lacks are gathered and read in one run,
 * and their readings go into a cache that all calls share under a mutex. Readings that depend on
 * neighbouring words are worked out next, and the phonemizer then assembles the text through
 * callbacks that consult these results. The mutex is not held while missing words are being read.
 */
#include "Velomir/TTS/FrontEnd/KokoroEspeakFrontEnd.hpp"

#include "Platform/Foundation/Cancellation.hpp"
#include "Platform/Foundation/DataCompression.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/Process.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/Foundation/PackageResources.hpp"
#include "Velomir/TTS/FrontEnd/EspeakWordsInContext.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneEnglishFrontEnd.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneError.hpp"
#include "Velomir/TTS/FrontEnd/KokoroWeakForms.hpp"

#include <cerrno>
#include <cmath>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace velomir::KokoroEspeakFrontEnd {
namespace {

// Bounds the text sent to espeak-ng in one run, with a line break counted for each word.
constexpr std::size_t kMaximumWordBytes = 1u << 20;
// How long espeak-ng may take for a run: two seconds, and two milliseconds more per word.
constexpr double kEspeakSecondsAtLeast = 2, kEspeakSecondsPerWord = 0.002;
// Checked once at the start of each phonemize call, and the whole cache is dropped when it is
// exceeded, so the count can pass this figure during a call.
constexpr std::size_t kMaximumCachedReadings = 50'000;
// The first bounds the file as stored, the second what it may inflate to, so a small file cannot
// expand without limit.
constexpr std::size_t kMaximumCompressedLexiconBytes = 32u << 20, kMaximumLexiconBytes = 128u << 20;

// espeak-ng's language switches ("(fr)...(en)") and blanks at the ends dropped.
std::string tidied(std::string_view line) {
    // "(fr)wi(en)" becomes "wi": i jumps to the closing bracket and the loop's increment steps
    // past it. A bracket that is never closed is kept as ordinary text.
    std::string out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '(') {
            const auto close = line.find(')', i);
            if (close != std::string_view::npos) {
                i = close;
                continue;
            }
        }
        out += line[i];
    }
    const auto first = out.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return out.substr(first, out.find_last_not_of(" \t\r") - first + 1);
}

// The readings espeak-ng gave so far, shared by every text (words recur from text to text).
struct ReadingCache {
    // Guards readings; hold it for every lookup, insertion and clearing, since texts may be
    // phonemized on several threads.
    std::mutex mutex;
    std::unordered_map<std::string, std::string> readings;
};
ReadingCache& readingCache() {
    static ReadingCache cache;
    return cache;
}

}  // namespace

// Words and readings are matched by position alone: one input line per word, one output line per
// reading. The result therefore has exactly as many entries as words, or the call throws.
std::vector<std::string> espeakReadings(const std::vector<std::string>& words, const std::string& program) {
    // No process is started for an empty list, the usual outcome when the lexicon and the cache
    // cover the text.
    if (words.empty()) return {};
    foundation::ProcessOptions options;
    options.standardInput.emplace();
    for (const auto& word : words) {
        // A line break or a control character would start another line of readings.
        std::string line;
        // The cast matters for UTF-8: where char is signed, bytes from 0x80 up are negative and
        // would be taken for control characters and blanked.
        for (const char c : word) line += (static_cast<unsigned char>(c) < 0x20 ? ' ' : c);
        options.standardInput->append(line).append("\n");
        if (options.standardInput->size() > kMaximumWordBytes)
            throw KokoroAneError::inputProcessingFailed("more than 1 MiB of words for espeak-ng");
    }
    // A few hundred words take espeak-ng well under a second: one that has not answered by then
    // is stuck, and the reading waiting on it gets its message.
    options.timeLimitSeconds = kEspeakSecondsAtLeast + kEspeakSecondsPerWord * double(words.size());
    foundation::ProcessResult result;
    // The handlers are tried in order, so cancellation has to come before the general ones;
    // otherwise a called-off reading would be reported as a failure to run espeak-ng.
    try {
        result = foundation::runProcess({program, "-q", "--ipa", "-v", "en-us"}, options);
    } catch (const foundation::CancellationError&) {
        throw;  // the reading was called off: espeak-ng is stopped with it
    } catch (const foundation::Error& error) {
        // The limit is rounded up for the message: 100 words allow 2 + 0.2 = 2.2 seconds, reported
        // as 3 s.
        if (error.is(foundation::kPOSIXErrorDomain, ETIMEDOUT))
            throw KokoroAneError::inputProcessingFailed("espeak-ng did not answer within " +
                                                        std::to_string(int(std::ceil(options.timeLimitSeconds))) + " s");
        throw KokoroAneError::inputProcessingFailed("espeak-ng cannot run (" + std::string(error.what()) +
                                                    "); install the espeak-ng package");
    } catch (const std::exception& error) {
        throw KokoroAneError::inputProcessingFailed("espeak-ng cannot run (" + std::string(error.what()) +
                                                    "); install the espeak-ng package");
    }
    if (!result.succeeded())
        throw KokoroAneError::inputProcessingFailed("espeak-ng failed (status " + std::to_string(result.exitStatus) +
                                                    "): " + tidied(result.standardError));
    std::vector<std::string> readings;
    const std::string_view output = result.standardOutput;
    // "a\nb\n" gives two readings, since the final line break leaves start at the end of the
    // output. An empty line in between still adds an empty reading, which keeps later ones at
    // their word's position.
    for (std::size_t start = 0; start < output.size();) {
        const auto end = output.find('\n', start);
        readings.push_back(kokoroPhonemes(tidied(output.substr(start, end == std::string_view::npos ? end : end - start))));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    // One line too many or too few would shift readings onto the wrong words, so a differing count
    // rejects the whole run.
    if (readings.size() != words.size())
        throw KokoroAneError::inputProcessingFailed("espeak-ng gave " + std::to_string(readings.size()) +
                                                    " readings for " + std::to_string(words.size()) + " words");
    return readings;
}

// Reading and inflating happen on the first call only, and later calls share the result. A missing
// resource or text that is not valid UTF-8 gives an empty lexicon, which leaves the words to
// espeak-ng. If the first call throws, the static stays unset and the next call tries again.
std::shared_ptr<const Lexicon> shippedLexicon() {
    static const std::shared_ptr<const Lexicon> lexicon = [] {
        const auto file = packageResource("luxtts_en_us_lexicon.tsv", "zz");
        if (!file) return std::make_shared<const Lexicon>();
        const auto compressed = foundation::readFileBytes(*file, kMaximumCompressedLexiconBytes);
        const auto inflated =
            foundation::decompressedData(compressed, foundation::CompressionAlgorithm::zlib, kMaximumLexiconBytes);
        std::string text(reinterpret_cast<const char*>(inflated.data()), inflated.size());
        if (!unicode::isValidUTF8(text)) return std::make_shared<const Lexicon>();
        return std::make_shared<const Lexicon>(Lexicon::fromText(std::move(text)));
    }();
    return lexicon;
}

// The order of the stages matters: missing words must be cached before the readings alone are
// collected, those feed the readings in context, and the weak forms are chosen from the result of
// both.
std::string phonemize(std::string_view normalized, const KokoroAneVocab& vocab, const Lexicon& lexicon,
                      const std::unordered_map<std::string, std::string>& customLexicon, const std::string& program) {
    auto& cache = readingCache();
    // The words the lexicon lacks, read by one espeak-ng run before the phonemizer asks for them.
    std::vector<std::string> missing;
    {
        // The lock ends with this block, before espeak-ng starts, so a slow run does not hold up
        // other texts. Two threads may then read the same word, and the later store simply
        // replaces the earlier one.
        std::lock_guard lock(cache.mutex);
        if (cache.readings.size() > kMaximumCachedReadings) cache.readings.clear();
        std::unordered_map<std::string, bool> seen;
        for (const auto& token : KokoroAneEnglishPhonemizer::tokenizeForPhonemes(normalized)) {
            const auto key = KokoroAneEnglishPhonemizer::lexiconKey(token);
            // seen[key] creates a false entry on first sight, so a word that occurs five times is
            // sent to espeak-ng once.
            if (key.empty() || lexicon.contains(key) || cache.readings.count(key) || seen[key]) continue;
            seen[key] = true;
            missing.push_back(key);
        }
    }
    const auto readings = espeakReadings(missing, program);
    {
        std::lock_guard lock(cache.mutex);
        for (std::size_t k = 0; k < missing.size(); ++k) cache.readings[missing[k]] = readings[k];
    }
    // Each word's reading alone, then espeak-ng's where its neighbours change it.
    const auto words = KokoroAneEnglishPhonemizer::words(normalized);
    // Runs parallel to words: a word with no reading still adds an empty string, because the
    // stages below address words by index.
    std::vector<std::string> alone;
    {
        std::lock_guard lock(cache.mutex);
        for (const auto& [word, markAfter] : words) {
            const auto key = KokoroAneEnglishPhonemizer::lexiconKey(word);
            std::string reading;
            if (const auto found = lexicon.tokens(key))
                for (const auto& token : *found) reading += token;
            else if (const auto read = cache.readings.find(key); read != cache.readings.end())
                reading = read->second;
            alone.push_back(std::move(reading));
        }
    }
    // An entry without a value means that the context leaves the word's own reading in place.
    auto inContext = readingsInContext(words, alone, program);
    // Then the forms the voices were trained on for the words the next word's sound decides.
    std::vector<std::string> chosen(alone);
    // Starts from the readings alone and overlays those the context changed, so the weak forms are
    // picked by the sounds that will be spoken.
    for (std::size_t k = 0; k < chosen.size() && k < inContext.size(); ++k)
        if (inContext[k]) chosen[k] = *inContext[k];
    const auto forms = weakForms(words, chosen);
    // A weak form takes precedence over the reading in context for the same word.
    for (std::size_t k = 0; k < forms.size() && k < inContext.size(); ++k)
        if (forms[k]) inContext[k] = forms[k];
    KokoroAneEnglishPhonemizer phonemizer;
    // Captures inContext by reference, which is sound only because the phonemizer is local and
    // used before this function returns. An index past the end yields no reading.
    phonemizer.readingInContext = [&inContext](std::size_t wordIndex, const std::string&) {
        return wordIndex < inContext.size() ? inContext[wordIndex] : std::nullopt;
    };
    phonemizer.customLexicon = customLexicon;
    phonemizer.allowedPunctuation = KokoroAneEnglishFrontEnd::allowedPunctuation(vocab);
    // Looks in the lexicon, then in the cache, and starts espeak-ng only if both lack the word. An
    // empty key has no pronunciation.
    phonemizer.g2p = [&lexicon, &cache, &program](const std::string& word) -> std::optional<std::vector<std::string>> {
        const auto key = KokoroAneEnglishPhonemizer::lexiconKey(word);
        if (key.empty()) return std::nullopt;
        if (auto found = lexicon.tokens(key)) return found;
        {
            std::lock_guard lock(cache.mutex);
            if (const auto found = cache.readings.find(key); found != cache.readings.end()) return phonemeTokens(found->second);
        }
        // Reached when the word is not in the cache, for instance because another call has emptied
        // it since the batch was stored. front() is valid because espeakReadings returns one
        // reading for its one word or throws. The lock is taken only after the run.
        const auto reading = espeakReadings({key}, program).front();
        std::lock_guard lock(cache.mutex);
        cache.readings[key] = reading;
        return phonemeTokens(reading);
    };
    // Comes last, since the callbacks, custom lexicon and punctuation set above all have to be in
    // place.
    return phonemizer.phonemize(normalized);
}

}  // namespace velomir::KokoroEspeakFrontEnd
