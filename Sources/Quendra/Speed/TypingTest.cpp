/*
 * Judges typed text against a fixed sample and words the running status. English is compared by
 * normalized words and Japanese by characters, and both go through the same edit-distance
 * comparison, which yields correct and mistyped counts. The speed rests on correct items alone, so
 * typing wrong text quickly earns nothing. No state is kept between calls: the whole text is
 * judged afresh each time, and only the samples are held as statics.
 */
#include "Sources/Quendra/Speed/TypingTest.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Speed/SpeedRate.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quendra::TypingTest {
namespace {

bool isPunctuationOrSymbol(char32_t c) { return unicode::isPunctuation(c) || unicode::isSymbol(c); }

// Lower-cased, without punctuation and symbols at either end.
std::string normalizedWord(std::string_view piece) {
    // Case and outer punctuation are forgiven, so "Hooked." equals "hooked"; marks inside a word
    // stay and must match.
    std::string lower = unicode::lowercased(piece);
    std::string front = unicode::droppingLeading(lower, isPunctuationOrSymbol);
    // Trim the end by walking the code points back.
    auto points = unicode::codePoints(front);
    // Counts down to the last code point worth keeping; a piece made of punctuation alone ends up
    // as an empty string.
    size_t keep = points.size();
    while (keep > 0 && isPunctuationOrSymbol(points[keep - 1])) --keep;
    return unicode::utf8(std::u32string_view(points.data(), keep));
}

std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> items;
    // Empty results are kept, so a lone dash still takes a place among the typed items.
    for (const auto& piece : unicode::splitAtWhitespace(text)) items.push_back(normalizedWord(piece));
    return items;
}

bool endsInWhitespace(std::string_view text) {
    // Works on code points, so whitespace outside ASCII counts too; empty text gives false.
    auto points = unicode::codePoints(text);
    return !points.empty() && unicode::isWhitespace(points.back());
}

// A cell of the comparison table: the fewest edits to reach it, and the matches made on that path.
struct Edits {
    int64_t cost = 0;
    int64_t matches = 0;
};
// Lower cost, then more matches.
bool better(const Edits& a, const Edits& b) { return a.cost < b.cost || (a.cost == b.cost && a.matches > b.matches); }

}  // namespace

const std::string& englishSample() {
    static const std::string text =
        "Hey Quenny, quick update from me. I started using Quendra this week and I am hooked. I just tap a key, "
        "talk, and my words show up as clean text in whatever app I am using. Emails, notes, messages, all of it. "
        "Everything stays on my computer, which I love. I can even send a message without touching the keyboard, just "
        "by saying Quenny send. If it gets a name wrong, I fix it once and it remembers. Way too many features to "
        "mention here, but this is transforming the speed at which I work. Once you start talking to your computer, you "
        "will never want to go back to typing.";
    return text;
}

const std::string& japaneseSample() {
    static const std::string text =
        "お疲れさまです。今週からQuendraを使い始めて、とても気に入っています。キーを押して話すだけで、どのアプリにも"
        "きれいな文章が入ります。メールもメモもメッセージもです。すべてMacの中で完結するので安心です。声だけでメッセージを"
        "送ることもできます。名前を間違えても、一度直せば覚えてくれます。もうタイピングには戻れません。";
    return text;
}

const std::vector<std::string>& sampleWords() {
    // Split and normalized once, on first use, as the sample never changes.
    static const std::vector<std::string> items = words(englishSample());
    return items;
}

// Edit distance between the typed items and the best-fitting beginning of the sample, kept in two
// rows. Typos are typed items without a match, so words left out cost an edit but are not typos:
// "hey quick" against "hey quenny quick" gives 2 correct and 0 typos.
Score compare(const std::vector<std::string>& typedItems, const std::vector<std::string>& sample) {
    // Bounds the work for very long input; items past four times the sample's length are ignored
    // and appear in neither count.
    const size_t limit = std::max<size_t>(sample.size(), 1) * 4;
    const size_t n = std::min(typedItems.size(), limit);
    if (n == 0 || sample.empty()) return {0, int64_t(n)};
    const size_t columns = sample.size() + 1;
    std::vector<Edits> previous(columns), current(columns);
    // Before anything is typed, reaching sample position k means skipping k items.
    for (size_t k = 0; k < columns; ++k) previous[k] = {int64_t(k), 0};
    for (size_t i = 1; i <= n; ++i) {
        current[0] = {int64_t(i), 0};
        for (size_t k = 1; k < columns; ++k) {
            const Edits& diagonal = previous[k - 1];
            // An empty item never matches, so stray punctuation cannot score. A mismatch counts as
            // one replacement.
            Edits best = typedItems[i - 1] == sample[k - 1] && !typedItems[i - 1].empty()
                             ? Edits{diagonal.cost, diagonal.matches + 1}
                             : Edits{diagonal.cost + 1, diagonal.matches};
            // The typed item is surplus: stay at the same sample position, at the cost of one
            // edit.
            const Edits extra{previous[k].cost + 1, previous[k].matches};
            // The sample item was left out: move along the sample without using a typed item.
            const Edits skipped{current[k - 1].cost + 1, current[k - 1].matches};
            if (better(extra, best)) best = extra;
            if (better(skipped, best)) best = skipped;
            current[k] = best;
        }
        // The finished row becomes the previous one; the old row is overwritten in full on the
        // next pass.
        std::swap(previous, current);
    }
    // The typist may stop anywhere in the sample, so the best cell of the last row is taken and
    // not its final column. The untyped rest then costs nothing.
    Edits best = previous[0];
    for (const auto& cell : previous)
        if (better(cell, best)) best = cell;
    return {best.matches, int64_t(n) - best.matches};
}

Score tally(std::string_view typed, bool japanese) {
    if (japanese) {
        // Typed whitespace is dropped because the Japanese sample has none; punctuation stays and
        // has to match.
        std::vector<std::string> items, sample;
        for (auto& character : unicode::characters(typed))
            if (!unicode::isWhitespace(unicode::codePoints(character).front())) items.push_back(character);
        for (auto& character : unicode::characters(japaneseSample())) sample.push_back(character);
        return compare(items, sample);
    }
    std::vector<std::string> items = words(typed);
    // A word still being typed would flash up as a typo, so the last one is held back until
    // whitespace follows it or the text is as long as the sample.
    const bool stillTyping = !endsInWhitespace(typed) &&
                             unicode::characters(typed).size() < unicode::characters(englishSample()).size();
    if (stillTyping && !items.empty()) items.pop_back();
    return compare(items, sampleWords());
}

int64_t speed(std::string_view typed, bool japanese, double elapsed) {
    // Avoids dividing by zero and wild rates in the first second; the negated form also catches
    // NaN.
    if (!(elapsed >= 1)) return 0;
    return YourSpeed::roundedRate(double(tally(typed, japanese).correct) * 60 / elapsed);
}

std::string timeLeftText(double elapsed) {
    // Rounds up, so 0.25 s in still reads "1:00 left" and "0:00 left" appears only once the full
    // 60 s have passed. Later times stay at zero.
    const int64_t left = std::max<int64_t>(static_cast<int64_t>(std::ceil(60 - elapsed)), 0);
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d left", int(left / 60), int(left % 60));
    return text;
}

std::string statusLine(std::string_view typed, bool japanese, bool finished, double elapsed) {
    // The added space marks the last word as complete, so it counts once the test is over. For
    // Japanese it changes nothing, as whitespace is dropped.
    const std::string judged = finished ? std::string(typed) + " " : std::string(typed);
    const Score score = tally(judged, japanese);
    std::vector<std::string> parts;
    parts.push_back(japanese ? std::to_string(score.correct) + "文字"
                    : score.correct == 1 ? std::string("1 word")
                                         : std::to_string(score.correct) + " words");
    // The rate waits for 5 s, since a word or two in the first moments would make it jump about.
    if (elapsed >= 5) {
        const int64_t perMinute = speed(judged, japanese, elapsed);
        parts.push_back(std::to_string(perMinute) + (japanese ? "文字/分" : " wpm"));
    }
    parts.push_back(score.typos == 1 ? std::string("1 typo") : std::to_string(score.typos) + " typos");
    parts.push_back(finished ? std::string("Done") : timeLeftText(elapsed));
    return unicode::joined(parts, " · ");
}

}  // namespace quendra::TypingTest
