// Inline cases of the repairs of the model's answer.
#include "Sources/Quendra/Basics/SelfTestChecks.hpp"
#include "Sources/Quendra/Finishing/FinishingSelfTest.hpp"
#include "Sources/Quendra/Finishing/ModelOutputRepairs.hpp"

namespace quendra::SelfTest {

// Runs the cases in order with their inputs written out in place; the small lambdas only put the
// name's prefix on and pass the failure count along.
void modelOutputRepairChecks(int& failures) {
    auto label = [&](const char* name, const char* answer, const char* labelText, const char* rules,
                     const char* want) {
        expectString(std::string("label: ") + name, stripEchoedLabel(answer, labelText, rules), want, failures);
    };
    // The rules text does not begin with "Terminal", so the word is an echo and goes together with
    // its full stop and space.
    label("app name echoed", "Terminal. One thing I'm not sure about.", "Terminal",
          "One thing I'm not sure about", "One thing I'm not sure about.");
    // Here the rules text itself begins with the label, whatever its case, so the word is the
    // speaker's and stays.
    label("speaker began with the app name", "Terminal is open.", "Terminal", "terminal is open",
          "Terminal is open.");
    label("app name not at the start", "Open Terminal now.", "Terminal", "open terminal now",
          "Open Terminal now.");
    // The blanks after the label may include line breaks, so the empty line goes with it.
    label("dictation label with blank lines", "Dictation:\n\nSee you soon.", "Dictation", "see you soon",
          "See you soon.");
    label("speaker began with the word dictation", "Dictation is faster than typing.", "Dictation",
          "Dictation is faster than typing.", "Dictation is faster than typing.");

    auto colons = [&](const char* name, const char* rules, const char* answer, const char* want) {
        expectString(std::string("fix colons: ") + name, fixColons(rules, answer), want, failures);
    };
    // At most "do" and "not" are missing, which is within the allowance of two for a short text.
    // The count of negations, down from one to none, is what tells that the meaning has turned.
    colons("a lost negation", "I do not want the blue one.", "I want the blue one.",
           "I do not want the blue one.");
    // Two negations become one, but "no wait" in the rules text marks a spoken correction, so the
    // loss is allowed.
    colons("a correction lets a negation go", "I don't want it, no wait, I don't need it.",
           "I don't need it.", "I don't need it.");
    colons("a dropped filler", "Um so I can't make it Friday.", "I can't make it Friday.",
           "I can't make it Friday.");
    colons("one new word", "we meet at the station", "We meet at the old station.",
           "We meet at the old station.");
    // "old" and "train" are both new, and two added words are enough to refuse; the rules text
    // comes back whole.
    colons("two new words", "we meet at the station", "We meet at the old train station.",
           "we meet at the station");
    // "for the shop" is gone from the answer, so the whole list is given up, not just the missing
    // phrase.
    colons("a phrase of content dropped", "make a list of eggs, milk, bread and coffee for the shop",
           "Make a list of:\n- Eggs\n- Milk\n- Bread\n- Coffee",
           "make a list of eggs, milk, bread and coffee for the shop");
    colons("a heading colon before prose", "plan for today we paint the fence",
           "Plan for today:\nWe paint the fence.", "Plan for today.\nWe paint the fence.");
    // The line after the colon begins with "- ", so the colon introduces a list and is not turned
    // into a full stop.
    colons("a colon before list lines stays", "plan for today paint the fence wash the car",
           "Plan for today:\n- Paint the fence\n- Wash the car",
           "Plan for today:\n- Paint the fence\n- Wash the car");
    colons("typographic quotes go", "see you soon", "\u201CSee you soon.\u201D", "See you soon.");

    // "don't" and "can't" count by their ending, "not" and "never" by the word list.
    expectString("negations: four counted",
                 std::to_string(containsNegation("I don't think we can't, not never")), "4", failures);

    const char* threeLines = "We paint the fence.\nThen we wash the car.\nThen we rest.";
    // Twelve words, no greeting and no list line: nothing speaks for keeping the breaks.
    expectBool("line breaks: a short dictation folds", keepsLineBreaks(threeLines, "we paint the fence then we wash the car then we rest"), false, failures);
    // The greeting is looked for in the rules text; the answer itself has none.
    expectBool("line breaks: a greeting keeps them",
               keepsLineBreaks(threeLines, "hi anna, we paint the fence then we wash the car"), true, failures);

    expectString("terminal: greeting joins the next line",
                 flattenForTerminal("Hi Anna,\nThanks for the notes."), "Hi Anna, thanks for the notes.",
                 failures);
    // "I" is on the list of words that keep their capital; "Thanks" above is not.
    expectString("terminal: I keeps its capital", flattenForTerminal("Hi Anna,\nI read the notes."),
                 "Hi Anna, I read the notes.", failures);
    expectString("terminal: an acronym keeps its capitals", flattenForTerminal("Hi Anna,\nNASA called."),
                 "Hi Anna, NASA called.", failures);
    // Each item loses its own full stop and its capital, and the list as a whole gets one full
    // stop at its end.
    expectString("terminal: a colon and two bullets",
                 flattenForTerminal("Two things to do:\n- Paint the fence.\n- Wash the car."),
                 "Two things to do: paint the fence, wash the car.", failures);
    expectString("terminal: numbered items",
                 flattenForTerminal("Steps:\n1. Open the app\n2. Choose a file"),
                 "Steps: (1) open the app, (2) choose a file.", failures);

    // The source opens with a capital and ends in a full stop, and the answer has neither, so both
    // are put back.
    expectString("window: the seam keeps its capital and full stop",
                 fitWindow("the lawn in front of the garage", "The lawn behind the house."),
                 "The lawn in front of the garage.", failures);
}

}  // namespace quendra::SelfTest
