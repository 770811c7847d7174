// What a dictation and a spoken edit become over a local model server, for answers as small
// models really give them: the verdict of each check, its reason in `how`, and what is pasted.
// The test server generates as llama-server does, honouring the request's stop strings and
// token bound.
#include "Sources/Quendra/Dictation/FinishText.hpp"

#include "Platform/FoundationModels/LocalServerModel.hpp"
#include "Sources/Quendra/Finishing/ModelPassDecision.hpp"
#include "Sources/Quendra/Finishing/RulePass.hpp"
#include "Sources/Quendra/Finishing/testdata/RewritePrompts.hpp"
#include "Sources/Quendra/Settings/CommandWord.hpp"
#include "tools/fakechat/FakeChatServer.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <optional>

namespace quendra::DictationText {
namespace {

using fakechat::Reply;
using fakechat::Request;
using ::testing::MatchesRegex;

// What the model would go on writing for the text of its prompt.
using Writer = std::function<std::string(const std::string& text)>;

// Its two numbers and its names give the fact checks something to compare: the edits below alter
// the 2.4 and the 8, lose Lisbon or add a person.
const std::string revenue =
    "Revenue came in at 2.4 million, about 8 percent above the forecast, and the team in Lisbon closed the "
    "Harrow account in September.";

// An edit prompt holds the selection after its "Text:" label, and the 7 skips that label with the
// newline on either side of it. A prompt without the label is taken for a dictation prompt.
std::string textOf(const std::string& prompt) {
    if (auto at = prompt.find("\nText:\n"); at != std::string::npos) return prompt.substr(at + 7);
    return testdata::dictationOf(prompt);
}

std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

class FinishTextLocalServer : public ::testing::Test {
protected:
    // The override outlives a single test, so TearDown clears it; otherwise tests run later in the
    // same process would keep the 20.0.
    void SetUp() override { setTimeLimitOverride(20.0); }
    void TearDown() override { setTimeLimitOverride(std::nullopt); }

    // The finished dictation (an edit of `selection` when given) with `writer` as the model.
    Result finish(const std::string& dictation, const std::optional<std::string>& selection, Writer writer) {
        // emplace replaces the server of an earlier call, so server->requests() afterwards holds
        // the requests of the latest finish alone. The writer is captured by value because the
        // server outlives this call. A request for the model list gets a fixed name, and any other
        // path is answered as a generation.
        server.emplace([writer](const Request& request) {
            if (request.path == "/v1/models") return Reply::llamaModels("SmolLM2-135M-Instruct-F16.gguf");
            return Reply::llamaGeneration(request, writer(textOf(fakechat::userMessage(request))));
        });
        foundationmodels::LocalServerModel model(*network::URL::parse(server->baseURL()));
        Cleaner cleaner(model);
        FinishInput input;
        input.text = dictation;
        input.selection = selection;
        input.readPhrase = "power read";
        input.app = "Notes";
        input.level = CleanupLevel::light;
        return finishText(input, cleaner);
    }

    // Holds the command word at "power" for as long as the fixture lives, in step with the read
    // phrase "power read" set in finish.
    CommandWord::ScopedOverride word{"power"};
    std::optional<fakechat::FakeChatServer> server;
};

// Shows the two ways a refusal ends. A dictation falls back to what applyRules makes of it, so the
// words are not lost, while a refused edit gives an empty text and leaves its reason in `how`.
TEST_F(FinishTextLocalServer, EachAnswerGetsItsVerdictItsReasonAndItsPaste) {
    const std::string meeting = "Let's meet on Tuesday, no wait, Thursday at the cafe.";
    // 450 is the withdrawn value and 540 the meant one. An answer with 450 alone is fluent but
    // wrong, and the number check has to catch it.
    const std::string rent = "The rent is 450 dollars, sorry, 540 dollars a month.";
    const std::string review =
        "So um I was thinking we could maybe move the review to Thursday, no wait, Friday because the client is "
        "traveling all week.";
    const std::string meetingWell = "So um the meeting went well, I mean really well, and we agreed on the plan.";
    // Here the correction shortens a list, so losing Carlos is right and keeping him is the error,
    // the reverse of the usual check for lost names.
    const std::string invite = "Invite Carlos and Mei, actually no, just Mei, to the Friday review.";
    const std::string room = "Elena presents on Friday at 10:30 in room 305.";
    const std::string order = "The order ships Friday. It has 12 boxes. Anna signs for it.";
    // Makes a writer that ignores its prompt. The answer is copied into it, since the writers are
    // called long after this expression ends.
    const auto answers = [](std::string answer) { return [answer](const std::string&) { return answer; }; };
    struct Row {
        const char* name;
        std::string dictation;
        std::optional<std::string> selection;
        Writer model;
        std::string pasted;
        std::string how;  // a regular expression
    };
    // The expected fallbacks are computed with applyRules rather than written out, so a change to
    // the rules does not break these rows. Expected edits and accepted answers are literal texts.
    const std::vector<Row> rows{
        {"a correction whose rewrite keeps the withdrawn value", rent, std::nullopt,
         [](const std::string&) { return "The rent is 450 dollars a month."; }, applyRules(rent),
         "rules \\(ai facts changed \\(number\\)\\)"},
        {"an echo of the dictation, correction and all", meeting, std::nullopt,
         [](const std::string& text) { return text; }, applyRules(meeting), "rules \\(ai facts changed \\(day\\)\\)"},
        {"the prompt's own layout written on and on", meeting, std::nullopt,
         [](const std::string& text) {
             // The first stop string met is "\nApp:", which ends the generation right after the
             // first sentence. The three further copies and the echoed dictation never reach the
             // cleaner, and the trailing newline is gone from the pasted text.
             return repeated("Let's meet on Thursday at the cafe.\n\nApp: Notes\n\nDictation:\n" + text + "\nOutput:\n", 4);
         },
         "Let's meet on Thursday at the cafe.", "ai for \"no wait\""},
        {"an answer that drops words", review, std::nullopt,
         [](const std::string&) { return "Move the review to Friday."; }, applyRules(review),
         "rules \\(ai refused: 12 words dropped\\)"},
        {"a lead-in and a comment around the answer", meeting, std::nullopt,
         [](const std::string&) {
             // No stop string occurs here, so the whole answer arrives, and both the opening line
             // and the closing remark have to be stripped before the checks.
             return "Sure! Here is the cleaned text:\n\nLet's meet on Thursday at the cafe.\n\nI removed the correction "
                    "and kept the rest.";
         },
         "Let's meet on Thursday at the cafe.", "ai for \"no wait\""},
        {"an answer that loops until its token bound", meetingWell, std::nullopt,
         [](const std::string&) { return repeated("The meeting went really well and we agreed on the plan. ", 300); },
         applyRules(meetingWell), "rules \\(ai refused: answer over [0-9]+ tokens\\)"},
        {"an edit that changes the numbers", "make this shorter", revenue,
         [](const std::string&) {
             // 2.4 became 1.2, 8 became 12 and Lisbon is missing, hence both "number" and "name"
             // in the reason.
             return "Revenue increased by 1.2 million, or 12 percent, from the forecast. The Harrow account closed in "
                    "September.";
         },
         "", "command \\(ai facts changed \\(number, name\\)\\)"},
        {"an edit that adds a name", "fix the grammar", revenue,
         [](const std::string&) {
             // Every fact of the selection is still there. The added Marta alone is enough for a
             // refusal.
             return "Revenue came in at 2.4 million, about 8 percent above the forecast, and the team in Lisbon, led "
                    "by Marta, closed the Harrow account in September.";
         },
         "", "command \\(ai facts changed \\(name\\)\\)"},
        {"an edit with a lead-in and a comment", "make this more formal", revenue,
         [](const std::string&) {
             // Besides the lead-in and the remark, the quotation marks around the answer must go.
             // The remark quotes words of its own, so the end of the answer is not simply the last
             // quotation mark.
             return "I would suggest rephrasing the sentence to:\n\n\"Revenue amounted to 2.4 million, approximately 8 "
                    "percent above the forecast, and the team in Lisbon closed the Harrow account in September.\"\n\n"
                    "This version uses more formal vocabulary, such as \"amounted to\" and \"approximately\", while "
                    "keeping the meaning.";
         },
         "Revenue amounted to 2.4 million, approximately 8 percent above the forecast, and the team in Lisbon closed "
         "the Harrow account in September.",
         "command"},
        // SmolLM2-1.7B's answer and SmolLM2-360M's to a correction that narrows a list of names.
        {"a narrowing correction read as the speaker meant it", invite, std::nullopt,
         answers("Invite Mei to the Friday review."), "Invite Mei to the Friday review.", "ai for \"actually no\""},
        {"a narrowing correction that keeps the withdrawn name", invite, std::nullopt,
         answers("Invite Mei and Carlos to the Friday review."), applyRules(invite),
         "rules \\(ai facts changed \\(name\\)\\)"},
        {"a translation that loses the time and the room", "translate this into Spanish", room,
         answers("Elena es en la entraci\u00F3n de la entraci\u00F3n."), "",
         "command \\(ai facts changed \\(number\\)\\)"},
        {"a translation that keeps them", "translate this into Spanish", room,
         answers("Elena presenta el viernes a las 10:30 en la sala 305."),
         "Elena presenta el viernes a las 10:30 en la sala 305.", "command"},
        {"an edit answered in list lines it did not ask for", "make this shorter", revenue,
         answers("- Revenue came in at 2.4 million, about 8 percent above the forecast.\n- The team in Lisbon closed "
                 "the Harrow account in September."),
         "", "command \\(ai refused: a list the instruction did not ask for\\)"},
        {"a list edit", "make this a list", order,
         answers("- The order ships Friday.\n- It has 12 boxes.\n- Anna signs for it."),
         "- The order ships Friday.\n- It has 12 boxes.\n- Anna signs for it.", "command"},
        {"a lead-in and nothing after it", "make this shorter", revenue, answers("Here's the edited text:"), "",
         "command \\(ai refused: the answer held no text\\)"},
    };
    for (const auto& row : rows) {
        // Adds the row's name to a failure message, since all the rows share the same two
        // expectations.
        SCOPED_TRACE(row.name);
        Result result = finish(row.dictation, row.selection, row.model);
        EXPECT_EQ(result.text, row.pasted);
        // MatchesRegex has to match the whole string, so plain "command" does not accept "command
        // (ai ...)". The parentheses in the patterns are escaped to stand for themselves.
        EXPECT_THAT(result.how, MatchesRegex(row.how));
    }
}

// Looks at what was sent instead of what came back. The bound and the stop strings are what end a
// small model's runaway answer, as in the looping and repeated-layout rows above.
TEST_F(FinishTextLocalServer, EveryRequestIsBoundedInTokensAndStopsAtThePromptsLabels) {
    const std::string meeting = "Let's meet on Tuesday, no wait, Thursday at the cafe.";
    const auto echo = [](const std::string& text) { return text; };
    // A dictation is sent after the rule pass, so its size is that of applyRules(meeting), while a
    // selection is sent as it is. Each kind of prompt stops at its own labels.
    const struct {
        std::string dictation;
        std::optional<std::string> selection;
        std::string sent;  // the text the model is asked about
        nlohmann::json stops;
    } cases[] = {
        {meeting, std::nullopt, applyRules(meeting), {"\nApp:", "\nDictation:", "\nOutput:"}},
        {"make this shorter", revenue, revenue, {"\nInstruction:", "\nText:"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dictation);
        // The result is ignored, because the requests the server recorded are what is tested.
        finish(c.dictation, c.selection, echo);
        std::vector<nlohmann::json> chats;
        // Leaves out the other requests, such as the one for the model list.
        for (const auto& request : server->requests())
            if (request.path == "/v1/chat/completions") chats.push_back(nlohmann::json::parse(request.body));
        // Exactly one pass for each dictation or edit. It is an ASSERT because chats[0] is read
        // next.
        ASSERT_EQ(chats.size(), 1u);
        // Without this check a missing bound would surface as a JSON type exception from get<int>
        // instead of a clear failure.
        ASSERT_TRUE(chats[0].contains("max_tokens"));
        // About twice the text's tokens (some four bytes each) and a margin.
        const int bound = chats[0]["max_tokens"].get<int>();
        // The revenue text has 130 bytes, or about 32 tokens. Twice that is about 65, which is 130
        // / 2, so the bound must lie between 65 and 193.
        EXPECT_GE(bound, int(c.sent.size() / 2));
        EXPECT_LE(bound, int(c.sent.size() / 2) + 128);
        // Compares JSON arrays, so the order of the labels counts as well.
        EXPECT_EQ(chats[0]["stop"], c.stops);
    }
}

}  // namespace
}  // namespace quendra::DictationText
