/*
 * Turns Chinese text into a phoneme string in three stages driven by phonemize. The text is first
 * normalized and split into characters, then segment() cuts these into typed pieces and notes
 * which have several readings. The model may replace the noted pieces, and a last pass renders all
 * pieces in order. Syllables gather in a pending run during that pass, so that erhua and tone
 * sandhi can see across word borders; any piece that is not made of syllables ends the run.
 * Character positions refer to the same split throughout, which is what lets model answers find
 * their piece.
 */
#include "Velomir/TTS/Mandarin/MandarinG2P.hpp"

#include "Platform/Unicode/FirstCodePoint.hpp"
#include "Platform/Unicode/TextScanning.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneError.hpp"
#include "Velomir/TTS/Mandarin/MandarinBopomofoMap.hpp"
#include "Velomir/TTS/Mandarin/MandarinErhua.hpp"
#include "Velomir/TTS/Mandarin/MandarinG2pwModel.hpp"
#include "Velomir/TTS/Mandarin/MandarinNumberNormalizer.hpp"
#include "Velomir/TTS/Mandarin/MandarinPolyphoneCatalog.hpp"
#include "Velomir/TTS/Mandarin/MandarinToneSandhi.hpp"

#include <unordered_map>

namespace velomir {

namespace {

using Syllable = MandarinPinyinNormalizer::Syllable;

const AppLogger& logger() {
    static const AppLogger log("MandarinG2P");
    return log;
}

const std::unordered_map<std::string, std::string>& punctuationMap() {
    static const std::unordered_map<std::string, std::string> map = {
        {"，", ","}, {"、", ","}, {"。", "."}, {"！", "!"}, {"？", "?"}, {"；", ";"}, {"：", ":"},
        {"（", "("}, {"）", ")"}, {"／", "/"}, {"「", "“"}, {"『", "“"}, {"」", "”"}, {"』", "”"},
    };
    return map;
}

// Full-width punctuation mapped, every run of white space one blank, both ends trimmed.
std::string normalizedPunctuation(std::string_view text) {
    std::string out;
    bool previousWasSpace = false;
    for (const auto character : unicode::graphemeClusters(text)) {
        const bool space = unicode::isWhitespace(unicode::firstCodePoint(character));
        if (space) {
            // Leading blanks are dropped here, but a blank at the end is still written, so "你好 \n"
            // becomes "你好 " and needs the final trim.
            if (!out.empty() && !previousWasSpace) out += ' ';
        } else if (const auto mapped = punctuationMap().find(std::string(character)); mapped != punctuationMap().end()) {
            out += mapped->second;
        } else {
            out += character;
        }
        previousWasSpace = space;
    }
    return unicode::trimmedWhitespace(out);
}

// The caller must keep from + count within the vector, as the range is not checked.
std::string joinedCharacters(const std::vector<std::string>& characters, std::size_t from, std::size_t count) {
    std::string text;
    for (std::size_t i = from; i < from + count; ++i) text += characters[i];
    return text;
}

}  // namespace

bool MandarinG2P::containsHan(std::string_view text) {
    for (const char32_t c : unicode::codePoints(text))
        if ((c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0xF900 && c <= 0xFAFF) ||
            (c >= 0x20000 && c <= 0x2FA1F) || (c >= 0x30000 && c <= 0x3134F) || c == 0x3007)
            return true;
    return false;
}

MandarinG2P::MandarinG2P(MandarinPinyinDict dict, std::optional<MandarinJiebaHmm> jiebaHmm,
                         std::shared_ptr<const MandarinG2pwModel> g2pw, MandarinCustomLexicon customLexicon)
    : dict_(std::move(dict)), jiebaHmm_(std::move(jiebaHmm)), g2pw_(std::move(g2pw)),
      customLexicon_(std::move(customLexicon)) {}

MandarinG2P::MandarinG2P(MandarinPinyinDict dict, MandarinCustomLexicon customLexicon)
    : MandarinG2P(std::move(dict), std::nullopt, nullptr, std::move(customLexicon)) {}

// Targets point into segments by index, so pieces may be replaced in place, but not inserted or
// removed before the targets have been used.
struct MandarinG2P::Segmentation {
    std::vector<Segment> segments;
    std::vector<PolyphoneTarget> targets;
};

// Scans from left to right with two buffers: ASCII text in `literal` and characters without a
// match in `hanRun`. Whatever is in `literal` came before the run, because adding ASCII first
// flushes the run, and flushing a run first flushes the literal. Branches that append a piece
// directly must flush both, or the output order would change.
MandarinG2P::Segmentation MandarinG2P::segment(const std::vector<std::string>& chars) const {
    Segmentation result;
    auto& segments = result.segments;
    std::string literal;
    std::vector<std::string> hanRun;
    std::size_t runStart = 0;
    const auto flushLiteral = [&] {
        if (literal.empty()) return;
        segments.push_back({Segment::Literal{literal}});
        literal.clear();
    };
    const auto appendSingle = [&](const std::string& character, std::size_t position) {
        const auto found = dict_.singles().find(std::uint32_t(unicode::firstCodePoint(character)));
        if (found == dict_.singles().end() || found->second.empty()) {
            segments.push_back({Segment::Literal{character}});
            return;
        }
        // The index is taken before the push, so it names the piece appended on the next line. A
        // character with one reading needs no decision and is not recorded.
        if (found->second.size() > 1) result.targets.push_back({segments.size(), position});
        segments.push_back({Segment::Pinyin{{found->second.front()}, character}});
    };
    const auto flushHanRun = [&] {
        if (hanRun.empty()) return;
        flushLiteral();
        std::vector<std::string> words;
        // The HMM sees the whole run at once, which is why unmatched characters are collected
        // first. Without it each character stands as its own word.
        if (jiebaHmm_)
            words = jiebaHmm_->cut(joinedCharacters(hanRun, 0, hanRun.size()));
        else
            words = hanRun;
        std::size_t offset = 0;
        for (const auto& word : words) {
            const auto characters = unicode::graphemeClusters(word);
            const auto phrase = characters.size() > 1 ? dict_.phrases().find(word) : dict_.phrases().end();
            if (phrase != dict_.phrases().end()) {
                segments.push_back({Segment::Pinyin{phrase->second, word}});
            } else {
                // Positions are rebuilt by counting: in a run starting at 5, the first character
                // after a two-character word is 5 + 2 + 0 = 7. This needs the words to give back
                // the run's characters in order, with none lost.
                for (std::size_t j = 0; j < characters.size(); ++j)
                    appendSingle(std::string(characters[j]), runStart + offset + j);
            }
            offset += characters.size();
        }
        hanRun.clear();
    };
    // Bopomofo symbols and syllables may alternate within one entry. Starting one kind flushes the
    // other, so order is kept and at most one buffer is left at the end. The tokens "@ㄓ中1 guo3"
    // give a literal ㄓ中1 followed by a syllable piece guo3.
    const auto appendLexiconTokens = [&](const std::vector<MandarinCustomLexicon::Token>& tokens) {
        std::vector<Syllable> syllables;
        std::string bopomofo;
        for (const auto& token : tokens) {
            if (const auto* symbols = std::get_if<MandarinCustomLexicon::Bopomofo>(&token)) {
                if (!syllables.empty()) segments.push_back({Segment::Syllables{std::exchange(syllables, {})}});
                bopomofo += symbols->symbols;
            } else {
                if (!bopomofo.empty()) segments.push_back({Segment::Literal{std::exchange(bopomofo, {})}});
                syllables.push_back(std::get<Syllable>(token));
            }
        }
        if (!syllables.empty()) segments.push_back({Segment::Syllables{std::move(syllables)}});
        if (!bopomofo.empty()) segments.push_back({Segment::Literal{std::move(bopomofo)}});
    };
    const auto addToRun = [&](std::size_t i) {
        if (hanRun.empty()) runStart = i;
        hanRun.push_back(chars[i]);
    };
    const std::size_t n = chars.size();
    const std::size_t maxLength = std::size_t(std::max(dict_.maxPhraseCharCount(), 2));
    for (std::size_t i = 0; i < n;) {
        const std::string& c = chars[i];
        // Tested before the ASCII branch, so that an ASCII mark found in this set becomes a piece
        // of its own and does not join the literal.
        if (MandarinBopomofoMap::punctuation().contains(c)) {
            flushHanRun();
            flushLiteral();
            segments.push_back({Segment::Punctuation{c}});
            ++i;
        } else if (unicode::firstCodePoint(c) < 0x80) {
            // The literal is not flushed here, which lets "abc " build up as one piece.
            flushHanRun();
            literal += c;
            ++i;
        } else if (const auto match = customLexicon_.longestMatch(chars, i)) {
            flushHanRun();
            flushLiteral();
            appendLexiconTokens(*match->tokens);
            i += match->length;
        } else if (n - i < 2) {
            addToRun(i);
            ++i;
        } else {
            bool matched = false;
            // Longest first, so a three-character phrase wins over a two-character one with the
            // same start. The branch above guarantees that two characters remain; a smaller
            // minimum would skip the loop.
            for (std::size_t length = std::min(n - i, maxLength); length >= 2; --length) {
                const std::string word = joinedCharacters(chars, i, length);
                const auto phrase = dict_.phrases().find(word);
                if (phrase == dict_.phrases().end()) continue;
                flushHanRun();
                flushLiteral();
                segments.push_back({Segment::Pinyin{phrase->second, word}});
                i += length;
                matched = true;
                break;
            }
            if (!matched) {
                addToRun(i);
                ++i;
            }
        }
    }
    flushHanRun();
    flushLiteral();
    return result;
}

std::string MandarinG2P::phonemize(std::string_view text) const {
    const std::string normalized = normalizedPunctuation(MandarinNumberNormalizer::normalize(text));
    if (normalized.empty()) throw KokoroAneError::inputProcessingFailed("(empty input)");
    std::vector<std::string> chars;
    for (const auto character : unicode::graphemeClusters(normalized)) chars.emplace_back(character);
    auto [segments, targets] = segment(chars);

    if (g2pw_ && !targets.empty()) {
        std::vector<int> positions;
        for (const auto& target : targets) positions.push_back(int(target.charPos));
        try {
            // All answers are fetched before a piece is changed, so an exception from predict
            // leaves the dictionary readings in place. A position without an answer also keeps its
            // reading.
            const auto answers = g2pw_->predict(chars, positions);
            for (const auto& target : targets)
                if (const auto answer = answers.find(int(target.charPos)); answer != answers.end())
                    segments[target.segmentIdx] = {Segment::BopomofoOverride{MandarinPolyphoneCatalog::toneNumbered(answer->second)}};
        } catch (const std::exception& error) {
            logger().warning(std::string("g2pW disambiguation failed (") + error.what() + ") — falling back to dict pick");
        }
    }

    std::string output;
    std::vector<Syllable> pending;
    std::vector<std::string> pendingChars;
    // The order matters: merging first removes suffix syllables that sandhi would otherwise count
    // as neighbours, and encoding comes last because it needs the final tones.
    const auto flushPending = [&] {
        if (!pending.empty()) {
            MandarinErhua::mergeSuffixes(pending);
            MandarinToneSandhi::apply(pending);
            for (const auto& syllable : pending) {
                if (const auto code = MandarinBopomofoMap::encode(syllable.base, syllable.tone, syllable.erhua))
                    output += *code;
                else
                    logger().warning("Mandarin G2P dropped untranslatable syllable '" + syllable.base +
                                     std::to_string(syllable.tone) + "'");
            }
        }
        pending.clear();
        pendingChars.clear();
    };
    for (const auto& segment : segments) {
        std::visit(
            [&](const auto& piece) {
                using Piece = std::decay_t<decltype(piece)>;
                if constexpr (std::is_same_v<Piece, Segment::Syllables>) {
                    pending.insert(pending.end(), piece.syllables.begin(), piece.syllables.end());
                    // Lexicon syllables carry no characters. Keeping the older ones would let a
                    // following lone 儿 be judged with text that does not directly precede it; with
                    // none, it stays a syllable.
                    pendingChars.clear();
                } else if constexpr (std::is_same_v<Piece, Segment::Pinyin>) {
                    std::vector<Syllable> syllables;
                    for (const auto& reading : piece.readings)
                        syllables.push_back(MandarinPinyinNormalizer::parseToneMarked(reading));
                    std::vector<std::string> word;
                    for (const auto character : unicode::graphemeClusters(piece.word)) word.emplace_back(character);
                    // Equal counts make sure that the last reading belongs to the last character,
                    // since the verdict is about that character. `pendingChars` is extended only
                    // afterwards, so it holds just what came before this word.
                    if (!syllables.empty() && word.size() == syllables.size() && syllables.back().base == "er" &&
                        MandarinErhua::isErhuaWord(word, pendingChars))
                        syllables.back().isErhuaSuffix = true;
                    pending.insert(pending.end(), syllables.begin(), syllables.end());
                    pendingChars.insert(pendingChars.end(), word.begin(), word.end());
                } else {
                    // The run must be written before this piece to keep the text order. It also
                    // stops sandhi here: in "你好，你好" each half is treated alone. A model answer
                    // ends the run in the same way.
                    flushPending();
                    if constexpr (std::is_same_v<Piece, Segment::Punctuation>) output += piece.character;
                    else if constexpr (std::is_same_v<Piece, Segment::Literal>) output += piece.text;
                    else output += piece.code;
                }
            },
            segment.value);
    }
    flushPending();
    // Reached when all syllables were dropped, for instance. The message quotes the caller's text,
    // not the normalized form.
    if (output.empty())
        throw KokoroAneError::inputProcessingFailed("Mandarin G2P produced no phonemes for input '" + std::string(text) + "'");
    return output;
}

}  // namespace velomir
