/*
 * Runs the French front end on a five-entry lexicon and scripted fallbacks, so the expected
 * phoneme lines can be worked out by hand. One test calls the lookup function directly; the others
 * send text through phonemize and then check which words the fallback was asked, and in what
 * order. That record is what shows that answers, missing ones too, are remembered between
 * requests. The last test puts two requests on one object and holds the first inside its fallback
 * until the second has finished.
 */
#include "Velomir/TTS/French/FrenchG2P.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <stdexcept>

namespace velomir {
namespace {

using FrenchPhonology::LexiconHit;

KokoroAneLexicon frenchLexicon() {
    KokoroAneLexicon::Payload payload;
    // Two entries differ on purpose from what another source gives: est ends in a t that the
    // built-in table lacks, and paris ends in an s that the exact entry Paris lacks. The phonemes
    // found therefore tell which source answered.
    payload.lower = {{"est", {"ɛ", "t"}}, {"les", {"l", "e"}}, {"amis", {"a", "m", "i"}}, {"héros", {"e", "ʁ", "o"}},
                     {"paris", {"p", "a", "ʁ", "i", "s"}}};
    // haricot stands here and not among the lower-case entries, so finding it proves that the
    // exact entries are searched too.
    payload.caseSensitive = std::unordered_map<std::string, std::vector<std::string>>{
        {"Paris", {"p", "a", "ʁ", "i"}}, {"haricot", {"a", "ʁ", "i", "k", "o"}}};
    payload.hAspire = std::vector<std::string>{"héros", "haricot"};
    return KokoroAneLexicon(payload);
}

// A fallback answering from a table, recording every word it is asked; a word listed with no
// phonemes gets no answer, a word not listed fails the call.
struct TableFallback {
    std::map<std::string, std::optional<std::string>> answers;
    std::vector<std::string> asked;

    FrenchG2P::Fallback operation() {
        // The returned function keeps a pointer to this object, so the TableFallback must outlive
        // the FrenchG2P that holds the function and must not be moved meanwhile.
        return [this](const std::string& word) -> std::optional<std::string> {
            // Recorded before the table is searched, so a word whose call then throws counts as
            // asked too.
            asked.push_back(word);
            const auto answer = answers.find(word);
            if (answer == answers.end()) throw std::runtime_error("no answer for " + word);
            return answer->second;
        };
    }
};

TEST(FrenchG2P, LookupsGoToTheBuiltInTableThenTheExactThenTheLowerCaseLexicon) {
    const auto lexicon = frenchLexicon();
    auto lookup = [&](const std::string& word) {
        return FrenchPhonology::lookupLexicon(word, lexicon.lower(), lexicon.caseSensitive(), lexicon.hAspireWords());
    };
    EXPECT_EQ(lookup("est"), (LexiconHit{"ɛ", LexiconHit::Origin::table}));  // before the lexicon's ɛt
    EXPECT_EQ(lookup("Paris"), (LexiconHit{"paʁi", LexiconHit::Origin::lexicon}));
    // No exact entry is spelled PARIS, so the lower-case entry answers, with its final s.
    EXPECT_EQ(lookup("PARIS"), (LexiconHit{"paʁis", LexiconHit::Origin::lexicon}));
    EXPECT_EQ(lookup("haricot"), (LexiconHit{"aʁiko", LexiconHit::Origin::lexiconHAspire}));
    EXPECT_EQ(lookup("Héros"), (LexiconHit{"eʁo", LexiconHit::Origin::lexiconHAspire}));
    EXPECT_EQ(lookup("zorglub"), std::nullopt);
}

TEST(FrenchG2P, ReadsFromTheTablesAndBlocksLiaisonIntoAnAspiratedH) {
    TableFallback fallback;
    FrenchG2P g2p(frenchLexicon(), fallback.operation());
    EXPECT_EQ(g2p.phonemize("les amis"), "lez amˈi");
    EXPECT_EQ(g2p.phonemize("les héros"), "le eʁˈo");
    EXPECT_EQ(g2p.phonemize("les haricot"), "le aʁikˈo");  // the exact entry, h aspiré from the list
    EXPECT_EQ(g2p.phonemize("est"), "ˈɛ");
    EXPECT_EQ(g2p.phonemize("Paris"), "paʁˈis");  // the pipeline looks words up in lower case
    EXPECT_EQ(g2p.phonemize(""), "");
    EXPECT_EQ(g2p.phonemize("12 _"), "");
    EXPECT_TRUE(fallback.asked.empty());
}

TEST(FrenchG2P, AsksTheFallbackOncePerWordOfLettersAndRemembersMissingAnswers) {
    TableFallback fallback;
    fallback.answers = {{"zorglub", "zɔʁglyb"}, {"peut", "pø"}, {"être", "ɛtʁ"}, {"blurp", std::nullopt}};
    FrenchG2P g2p(frenchLexicon(), fallback.operation());
    // The g becomes ɡ, and ɔ stays open because ʁ and ɡ close its syllable.
    EXPECT_EQ(g2p.phonemize("zorglub"), "zɔʁɡlˈyb");  // fallback answers are adjusted
    EXPECT_EQ(g2p.phonemize("les zorglub"), "le zɔʁɡlˈyb");
    // The hyphenated word is asked as two words, and peut carries its t into être.
    EXPECT_EQ(g2p.phonemize("peut-être"), "pˈøtˈɛtʁ");
    // A word without an answer adds neither phonemes nor a space to the line.
    EXPECT_EQ(g2p.phonemize("blurp les amis blurp"), "lez amˈi");
    EXPECT_EQ(g2p.phonemize("blurp"), "");
    EXPECT_EQ(fallback.asked, (std::vector<std::string>{"zorglub", "peut", "être", "blurp"}));
}

TEST(FrenchG2P, AFailingFallbackFailsTheRequestAndKeepsTheEarlierAnswers) {
    TableFallback fallback;
    fallback.answers = {{"alpha", "alfa"}, {"beta", std::nullopt}};
    FrenchG2P g2p(frenchLexicon(), fallback.operation());
    // The inner catch checks the message and rethrows, so that the outer check still sees the
    // exception and its type.
    EXPECT_THROW(
        {
            try {
                g2p.phonemize("alpha beta gamma delta");
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "no answer for gamma");
                throw;
            }
        },
        std::runtime_error);
    EXPECT_EQ(fallback.asked, (std::vector<std::string>{"alpha", "beta", "gamma"}));
    // alpha and beta are not asked again, beta because its missing answer was stored. gamma is,
    // because a call that throws stores nothing.
    fallback.answers.insert({{"gamma", "ɡama"}, {"delta", "dɛlta"}});
    EXPECT_EQ(g2p.phonemize("alpha beta gamma delta"), "alfˈa ɡamˈa dɛltˈa");
    EXPECT_EQ(fallback.asked, (std::vector<std::string>{"alpha", "beta", "gamma", "gamma", "delta"}));
}

// While one request waits for the fallback, another runs on the same object; the first checks
// each of its words against the answers just before asking, so it takes what the other stored.
TEST(FrenchG2P, ARequestWaitingForTheFallbackLetsAnotherRunAndUsesItsAnswers) {
    std::mutex mutex;
    std::condition_variable changed;
    bool firstIsWaiting = false, released = false;
    std::vector<std::string> asked;
    FrenchG2P g2p(frenchLexicon(), [&](const std::string& word) -> std::optional<std::string> {
        std::unique_lock lock(mutex);
        asked.push_back(word);
        if (word == "alpha") {
            firstIsWaiting = true;
            changed.notify_all();
            // Waiting gives up the test's mutex, which the second request's fallback call needs to
            // record its own word.
            changed.wait(lock, [&] { return released; });
            return "alfa";
        }
        return "beta";
    });

    auto first = std::async(std::launch::async, [&] { return g2p.phonemize("alpha bêta"); });
    bool firstWaits = false;
    {
        std::unique_lock lock(mutex);
        firstWaits = changed.wait_for(lock, std::chrono::seconds(30), [&] { return firstIsWaiting; });
    }
    std::future<std::string> second;
    bool secondFinished = false;
    if (firstWaits) {
        second = std::async(std::launch::async, [&] { return g2p.phonemize("bêta"); });
        secondFinished = second.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    }
    {
        // The first request is released before the assertions below. A failed ASSERT leaves the
        // test at once, and the future's destructor would then wait forever for a fallback nobody
        // wakes.
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
    ASSERT_TRUE(firstWaits);
    ASSERT_TRUE(secondFinished) << "the second request waited for the first one's fallback";
    EXPECT_EQ(second.get(), "betˈa");
    EXPECT_EQ(first.get(), "alfˈa betˈa");
    // Both requests have finished here, so the list is read without the lock. bêta appears once:
    // the first request found the answer stored by the second.
    EXPECT_EQ(asked, (std::vector<std::string>{"alpha", "bêta"}));
}

}  // namespace
}  // namespace velomir
