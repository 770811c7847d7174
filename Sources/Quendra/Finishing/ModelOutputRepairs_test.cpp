/*
 * Exercises the steps a model answer passes before the paste, each called directly on fixed text
 * with no model running. The fact and word checks get pairs of rules text and answer, one side of
 * the pair being what the speaker's dictation became and the other what the model made of it. Most
 * tests walk a table of rows, so a new case is usually one more row. The process environment is
 * the one shared state: the fact debug test sets a variable there and clears it again at its end.
 */
#include "Sources/Quendra/Finishing/ModelOutputRepairs.hpp"

#include "Sources/Quendra/Finishing/DroppedContent.hpp"
#include "Sources/Quendra/Finishing/FactGuard.hpp"
#include "Sources/Quendra/Finishing/StandardErrorCapture.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace quendra {
namespace {

// "twenty five" and "25" count as the same fact, so the first answer comes back as it was given.
TEST(ModelOutputRepairs, CheckFactsPassesKeptAnswersAndThrowsOnAChange) {
    EXPECT_EQ(checkFacts("We need 25 chairs.", "We need twenty five chairs.", false), "We need 25 chairs.");
    // A try block rather than EXPECT_THROW, because the kinds and the detail of the caught error
    // are examined too.
    try {
        checkFacts("It costs 5 euros.", "It costs five dollars.", false);
        FAIL() << "a changed currency must throw";
    } catch (const FactGuard::Changed& error) {
        // The message names only the kind of fact. The words themselves, dollar and euro, are in
        // detail(), which is why a log without dictated text can still say what sort of change
        // tripped. The amount is five on both sides, so "unit" stands alone.
        EXPECT_STREQ(error.what(), "facts changed (unit)");
        EXPECT_EQ(error.kinds(), std::vector<std::string>{"unit"});
        EXPECT_EQ(error.detail(), "unit lost dollar; unit added euro");
    }
}

TEST(ModelOutputRepairs, FactDebugWritesDictatedTextOnlyWhenLoggingItIsOn) {
    struct Row {
        bool debug;
        bool logDictatedText;
        std::string want;
    };
    // The first row shows that the user's choice to log dictated text writes nothing by itself;
    // the variable must be set as well. The second shows the opposite mix, where only the kind is
    // written.
    const Row rows[] = {
        {false, true, ""},
        {true, false, "FACTGUARD unit\n"},
        {true, true,
         "FACTGUARD unit lost dollar; unit added euro\n  rules: It costs five dollars.\n  model: It "
         "costs 5 euros.\n"},
    };
    for (const auto& row : rows) {
        // The last argument 1 replaces a value that is already set. Clearing it in the other
        // branch matters as much, since the variable may come in from the shell that runs the
        // tests.
        if (row.debug) ::setenv("QUENDRA_FACT_DEBUG", "1", 1);
        else ::unsetenv("QUENDRA_FACT_DEBUG");
        // EXPECT_THROW sits inside the captured call, so the exception is caught there and the
        // text written to standard error can still be returned and compared.
        std::string written = standardErrorOf([&] {
            EXPECT_THROW(checkFacts("It costs 5 euros.", "It costs five dollars.", row.logDictatedText),
                         FactGuard::Changed);
        });
        EXPECT_EQ(written, row.want);
    }
    ::unsetenv("QUENDRA_FACT_DEBUG");
}

TEST(ModelOutputRepairs, SmallTextRepairs) {
    struct Row {
        std::string got;
        std::string want;
    };
    // The calls run while the table is built. Edge cases held here: an answer that is nothing but
    // the label stays, "C++" is matched as plain characters, an answer of blanks and quotation
    // marks falls back to the rules text, as does a blank window, and a window ending in a bracket
    // gets no full stop after it.
    const Row rows[] = {
        {lowercaseStart("Hello there"), "hello there"},
        {lowercaseStart("I'd say yes"), "I'd say yes"},
        {lowercaseStart("NASA called"), "NASA called"},
        {lowercaseStart("A cat"), "a cat"},
        {lowercaseStart(""), ""},
        {stripEchoedLabel("Terminal.", "Terminal", "ls"), "Terminal."},
        {stripEchoedLabel("App: Notes\n\nBuy milk.", "Notes", "buy milk"), "Buy milk."},
        {stripEchoedLabel("  Buy milk. \n", "", "buy milk"), "Buy milk."},
        {stripEchoedLabel("C++: Build it.", "C++", "build it"), "Build it."},
        {fixColons("see you soon", "  \"\" "), "see you soon"},
        {fitWindow("\n ", "The lawn."), "The lawn."},
        {fitWindow("we go (later)", "We go later."), "We go (later)"},
        {fitWindow("first line\nsecond line", "First line second line!"), "First line second line!"},
        {flattenForTerminal("one line"), "one line"},
    };
    for (const auto& row : rows) EXPECT_EQ(row.got, row.want);
}

// The word check holds a rewrite to every content word of the dictation, and lets go only what a
// right cleanup leaves out: fillers, closed-class words and hedges, what a spoken correction or
// a restart took back, list marks, and the facts (numbers, units, days, names) that the fact
// guard reads after it.
TEST(ModelOutputRepairs, TheWordCheckRefusesDroppedContentAndKeepsWhatACleanupLeavesOut) {
    // The answers go in as written, without tidyColons before them. In "Book the room for Thursday
    // afternoon." the lost word "afternoon" counts, giving 1 content word dropped, while a lost
    // "Friday" in the Bram row counts for nothing here.
    const struct {
        const char* rules;
        const char* answer;
        const char* refusal;  // "" when kept
    } rows[] = {
        {"Make a list of eggs, milk, bread and coffee for the shop.",
         "Make a list of:\n- Eggs\n- Milk\n- Bread\n- Coffee", "refused: 1 content word dropped"},
        {"Make a list of eggs, milk, bread and coffee for the shop.",
         "Make a list of eggs, milk, bread and coffee for the shop.", ""},
        {"Make a list of eggs, milk, bread and coffee for the shop.",
         "Make a list for the shop:\n- Eggs\n- Milk\n- Bread\n- Coffee", ""},
        {"Book the room for Thursday afternoon.", "Book the room for Thursday.", "refused: 1 content word dropped"},
        {"Bring the cables and the charger to the office.", "Bring the cables to the office.",
         "refused: 1 content word dropped"},
        // A name, a day or a number lost is the fact guard's to say.
        {"Send the report to Bram by Friday.", "Send the report by Friday.", ""},
        {"Tell the team the demo moved to the lab.", "Tell the team the demo moved.",
         "refused: 1 content word dropped"},
        // What a right cleanup leaves out.
        {"So um I was thinking we could maybe move the review to Thursday, no wait, Friday because the client is "
         "traveling all week.",
         "I was thinking we could move the review to Friday because the client is traveling all week.", ""},
        {"I don't think we can make it, no wait, we can make it on Saturday.", "We can make it on Saturday.", ""},
        {"Hi Sam, no wait, hi Alex, thanks for the notes.", "Hi Alex, thanks for the notes.", ""},
        {"We ordered 20 chairs. Scratch that. We ordered 30 chairs.", "We ordered 30 chairs.", ""},
        {"I think the bug I think the crash comes from the cache.", "I think the crash comes from the cache.", ""},
        {"Bullet points the tent, the snacks and the camera.", "- The tent\n- The snacks\n- The camera", ""},
        {"We need twenty five chairs.", "We need 25 chairs.", ""},
        {"It is ten percent off.", "It is 10% off.", ""},
        {"Write to anna at example dot com today.", "Write to anna@example.com today.", ""},
        {"Let's check the e-mail.", "Let's check the email.", ""},
        {"Print the ticket.", "Print the tickets.", ""},
        {"Okay so Bram's laptop is really slow.", "Bram\u2019s laptop is slow.", ""},
        {"I don\u2019t know where the landlord is.", "I don't know where the landlord is.", ""},
    };
    // An answer that passes yields no refusal, which value_or turns into the empty text the table
    // uses for "kept".
    for (const auto& row : rows)
        EXPECT_EQ(wordCheckRefusal(row.rules, row.answer).value_or(""), row.refusal) << row.rules << " -> " << row.answer;
    // The refusal gives only a count; these calls pin down which words are behind it, in lower
    // case and in the order they were spoken.
    EXPECT_EQ(droppedContentWords("Make a list of eggs, milk, bread and coffee for the shop.",
                                  "Make a list of:\n- Eggs\n- Milk\n- Bread\n- Coffee"),
              std::vector<std::string>{"shop"});
    // "Anna" is lost too but is not reported, because names are left to the fact guard.
    EXPECT_EQ(droppedContentWords("Send the blue folder to Anna.", "Send it."),
              (std::vector<std::string>{"blue", "folder"}));
    // "Number one" and "number two" turned into the marks "1." and "2.", so nothing counts as
    // dropped.
    EXPECT_EQ(droppedContentWords("Number one we ship Friday, number two we tell the team.",
                                  "1. We ship Friday.\n2. We tell the team."),
              std::vector<std::string>{});
}

// Whether a paragraph goes depends on its words of four or more letters. "This version is clearer
// because it removes the filler words." has seven, none of them in the trip text, so it goes. "For
// the trip we need to:" has "trip" and "need", both spoken, so it stays even though it ends in a
// colon.
TEST(ModelOutputRepairs, WhatAModelWritesAroundItsAnswerGoesAndTheAnswerStays) {
    const std::string trip = "Okay so for the trip we need to pack the tent, buy snacks and book the ferry.";
    const struct {
        const char* answer;
        std::string source;
        // Quotation marks around the answer are still there in the first row; removing them is the
        // work of tidyColons, not of this step.
        const char* stripped;
    } rows[] = {
        {"I would suggest rephrasing it to:\n\"For the trip we need to pack the tent, buy snacks and book the "
         "ferry.\"\n\nThis version is clearer because it removes the filler words.",
         trip, "\"For the trip we need to pack the tent, buy snacks and book the ferry.\""},
        // A sentence that introduces a list is the speaker's own.
        {"For the trip we need to:\n- Pack the tent\n- Buy snacks\n- Book the ferry", trip,
         "For the trip we need to:\n- Pack the tent\n- Buy snacks\n- Book the ferry"},
        {"Hi Bram,\n\nThe numbers look great.\n\nThanks,\nOrla", "Hi Bram, the numbers look great. Thanks, Orla.",
         "Hi Bram,\n\nThe numbers look great.\n\nThanks,\nOrla"},
        // A greeting and a sign-off the rewrite chose are no comments.
        {"Dear team,\n\nExcellent work today.\n\nBest regards,\nBram", "hey guys great job today thanks bram",
         "Dear team,\n\nExcellent work today.\n\nBest regards,\nBram"},
        {"Sure!\n\nFor the trip we need to pack the tent.\n\n(I removed the filler words.)", trip,
         "For the trip we need to pack the tent."},
    };
    for (const auto& row : rows) EXPECT_EQ(stripCommentary(row.answer, row.source), row.stripped) << row.answer;
}

TEST(ModelOutputRepairs, TerminalAppsIgnoreCase) {
    for (const char* app : {"Terminal", "terminal", "ITERM2", "kitty", "WezTerm"}) EXPECT_TRUE(isTerminal(app)) << app;
    // The whole name has to match: a beginning such as "Term" or a trailing blank is enough to
    // fail.
    for (const char* app : {"Notes", "Term", "", "Terminal "}) EXPECT_FALSE(isTerminal(app)) << app;
}

}  // namespace
}  // namespace quendra
