/*
 * Checks the request body, the replies and above all the streamed answers against literal texts in
 * the forms that the servers send. Most stream tests go through readInPieces(), which cuts a body
 * into pieces of a chosen size, feeds them to a fresh StreamReader and returns either the answer
 * or the error text. The piece size is part of each test: small ones split line ends, JSON texts
 * and UTF-8 sequences between calls, large ones get through the big bodies of the bounds quickly.
 * The remaining tests call the free functions directly on whole bodies.
 */
#include "Platform/FoundationModels/ChatCompletions.hpp"

#include "Platform/FoundationModels/LanguageModel.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

namespace foundationmodels::chat {
namespace {

using ::testing::HasSubstr;

// A llama-server stream as it comes: a role chunk with null content, text chunks, a finish
// chunk with figures, [DONE]. "Grüße, 東京 😀" holds 2-, 3- and 4-byte sequences.
const std::string llamaStream =
    R"(data: {"choices":[{"finish_reason":null,"index":0,"delta":{"role":"assistant","content":null}}],"created":1766016000,"id":"chatcmpl-a1","model":"qwen2.5-1.5b-instruct-q4_k_m.gguf","system_fingerprint":"b6000-5f1e","object":"chat.completion.chunk"})"
    "\n\n"
    R"(data: {"choices":[{"finish_reason":null,"index":0,"delta":{"content":"Grüße, "}}],"created":1766016000,"id":"chatcmpl-a1","model":"qwen2.5-1.5b-instruct-q4_k_m.gguf","system_fingerprint":"b6000-5f1e","object":"chat.completion.chunk"})"
    "\n\n"
    R"(data: {"choices":[{"finish_reason":null,"index":0,"delta":{"content":"東京 😀"}}],"created":1766016000,"id":"chatcmpl-a1","model":"qwen2.5-1.5b-instruct-q4_k_m.gguf","system_fingerprint":"b6000-5f1e","object":"chat.completion.chunk"})"
    "\n\n"
    R"(data: {"choices":[{"finish_reason":"stop","index":0,"delta":{}}],"created":1766016000,"id":"chatcmpl-a1","model":"qwen2.5-1.5b-instruct-q4_k_m.gguf","system_fingerprint":"b6000-5f1e","object":"chat.completion.chunk","usage":{"completion_tokens":6,"prompt_tokens":300,"total_tokens":306},"timings":{"prompt_n":300,"prompt_ms":91.2}})"
    "\n\n"
    "data: [DONE]\n\n";

// Ollama's: every chunk names the role, the last one has empty content and the finish reason;
// escapes stand for the characters.
const std::string ollamaStream =
    R"(data: {"id":"chatcmpl-417","object":"chat.completion.chunk","created":1766016000,"model":"qwen2.5:1.5b","system_fingerprint":"fp_ollama","choices":[{"index":0,"delta":{"role":"assistant","content":"Gr\u00fc\u00dfe, "},"finish_reason":null}]})"
    "\n\n"
    R"(data: {"id":"chatcmpl-417","object":"chat.completion.chunk","created":1766016000,"model":"qwen2.5:1.5b","system_fingerprint":"fp_ollama","choices":[{"index":0,"delta":{"role":"assistant","content":"東京 \ud83d\ude00"},"finish_reason":null}]})"
    "\n\n"
    R"(data: {"id":"chatcmpl-417","object":"chat.completion.chunk","created":1766016000,"model":"qwen2.5:1.5b","system_fingerprint":"fp_ollama","choices":[{"index":0,"delta":{"role":"assistant","content":""},"finish_reason":"stop"}]})"
    "\n\n"
    "data: [DONE]\n\n";

const std::string answer = "Grüße, 東京 😀";

// The answer of `body` read in pieces of `size` bytes, or the error it gave.
struct Outcome {
    // Set when the reading succeeded, even if the answer is empty; otherwise `error` holds the
    // message.
    std::optional<std::string> answer;
    std::string error;
};
// Stops feeding once the reader reports [DONE], as a caller would, and still calls finish() to get
// the answer. Only LanguageModelError becomes an outcome; another exception would fail the test
// that called it.
Outcome readInPieces(const std::string& body, size_t size) {
    StreamReader reader;
    try {
        for (size_t at = 0; at < body.size(); at += size)
            if (!reader.feed(std::string_view(body).substr(at, size))) break;
        return {reader.finish(), {}};
    } catch (const LanguageModelError& error) {
        return {std::nullopt, error.what()};
    }
}

// `content` goes into the JSON text as it is, so it must not hold quotes, backslashes or control
// characters that would need escaping. The event is complete, with its blank line, so chunks can
// be joined directly.
std::string chunk(const std::string& content) {
    return R"(data: {"choices":[{"finish_reason":null,"index":0,"delta":{"content":")" + content + R"("}}]})" "\n\n";
}

// The sizes run through 1 to 16 and then triple, 48, 144, 432 and so on, while they fit the body.
// The small ones cut at every place inside a multi-byte character, the large ones put several
// events into one piece.
TEST(ChatStream, ServersStreamsGiveTheirAnswerHoweverTheBytesAreCut) {
    for (const std::string* body : {&llamaStream, &ollamaStream})
        for (size_t size = 1; size <= body->size(); size = size < 16 ? size + 1 : size * 3) {
            Outcome outcome = readInPieces(*body, size);
            ASSERT_TRUE(outcome.answer) << "pieces of " << size << ": " << outcome.error;
            EXPECT_EQ(*outcome.answer, answer) << "pieces of " << size;
        }
}

// Covers the places a token count can come from: the usage in the finish chunk, a usage chunk of
// its own, the timings when there is no usage, and none at all.
TEST(ChatStream, TheEndingTellsTheFinishReasonAndTheTokensCounted) {
    const std::string cutAtTheBound =
        R"(data: {"choices":[{"finish_reason":null,"index":0,"delta":{"content":"The meeting went"}}],"object":"chat.completion.chunk"})"
        "\n\n"
        R"(data: {"choices":[{"finish_reason":"length","index":0,"delta":{}}],"object":"chat.completion.chunk","usage":{"completion_tokens":3,"prompt_tokens":300,"total_tokens":303}})"
        "\n\ndata: [DONE]\n\n";
    // OpenAI's form: the figures in a chunk of their own, with no choices.
    const std::string usageApart = chunk("a") + R"(data: {"choices":[{"finish_reason":"stop","index":0,"delta":{}}]})" "\n\n" +
                                   R"(data: {"choices":[],"usage":{"completion_tokens":1}})" "\n\ndata: [DONE]\n\n";
    // llama-server without usage asked for: its timings count the tokens.
    const std::string timingsOnly =
        chunk("a") +
        R"(data: {"choices":[{"finish_reason":"length","index":0,"delta":{}}],"object":"chat.completion.chunk","timings":{"cache_n":4,"prompt_n":28,"prompt_ms":73.2,"predicted_n":5,"predicted_ms":47.6}})"
        "\n\ndata: [DONE]\n\n";
    // The first stream has both figures, but its timings lack predicted_n, so the 6 comes from
    // usage. The usageApart case gets its reason from one chunk and its count from the next, which
    // shows that the later chunk leaves "stop" alone.
    const struct {
        const std::string* body;
        Ending ending;
    } cases[] = {{&llamaStream, {"stop", 6}}, {&ollamaStream, {"stop", std::nullopt}},
                 {&cutAtTheBound, {"length", 3}}, {&usageApart, {"stop", 1}}, {&timingsOnly, {"length", 5}}};
    for (const auto& c : cases) {
        StreamReader reader;
        // The whole body goes in as one piece, so the reader has to work through all its events in
        // a single call.
        reader.feed(*c.body);
        reader.finish();
        EXPECT_EQ(reader.ending(), c.ending) << *c.body;
    }
    // The same ending is read from a reply that came as one document, where the finish reason
    // stands beside the message and the usage at the top.
    EXPECT_EQ(endingOfDocument(R"({"choices":[{"message":{"content":"Hi"},"finish_reason":"length"}],"usage":{"completion_tokens":9}})"),
              (Ending{"length", 9}));
}

// Each case differs from a plain stream in one point of the line format or the event fields and
// must still give its answer.
TEST(ChatStream, LineEndsCommentsAndOtherFieldsFollowTheEventStreamRules) {
    // The ping cases end a comment with a blank line, which dispatches an event without data and
    // must do nothing. In the last case the line after [DONE] is not JSON, so reading it would
    // turn the answer into an error.
    const struct {
        const char* name;
        std::string body;
        std::string answer;
    } cases[] = {
        {"CRLF line ends", "data: {\"choices\":[{\"delta\":{\"content\":\"a\"}}]}\r\n\r\ndata: [DONE]\r\n\r\n", "a"},
        {"CR line ends", "data: {\"choices\":[{\"delta\":{\"content\":\"a\"}}]}\r\rdata: [DONE]\r\r", "a"},
        {"keep-alive comments", ": ping\n\n" + chunk("a") + ": ping\n\n" + chunk("b") + "data: [DONE]\n\n", "ab"},
        {"data without a blank", "data:{\"choices\":[{\"delta\":{\"content\":\"a\"}}]}\n\ndata: [DONE]\n\n", "a"},
        {"an id and a named event", "id: 7\nevent: message\n" + chunk("a") + "data: [DONE]\n\n", "a"},
        {"a chunk of figures only", chunk("a") + "data: {\"choices\":[],\"usage\":{\"total_tokens\":3}}\n\ndata: [DONE]\n\n",
         "a"},
        {"reasoning text is not the answer",
         "data: {\"choices\":[{\"delta\":{\"reasoning_content\":\"hm\"}}]}\n\n" + chunk("a") + "data: [DONE]\n\n", "a"},
        {"a finish reason, then the end without [DONE]",
         chunk("a") + "data: {\"choices\":[{\"delta\":{},\"finish_reason\":\"stop\"}]}\n\n", "a"},
        {"[DONE] ends the reading", chunk("a") + "data: [DONE]\n\ndata: not read\n\n", "a"},
    };
    for (const auto& c : cases) {
        // Pieces of one byte put the CR and the LF of every CRLF into separate calls, so the
        // reader has to remember the CR from one to the next.
        Outcome outcome = readInPieces(c.body, 1);
        ASSERT_TRUE(outcome.answer) << c.name << ": " << outcome.error;
        EXPECT_EQ(*outcome.answer, c.answer) << c.name;
    }
}

// Each body must give no answer and an error with the expected words, also where text had already
// arrived before the failure.
TEST(ChatStream, ErrorsAndOtherShapesNameWhatCameBack) {
    // The HTML page has no colon and no line end: finish() takes it as one unknown field and skips
    // it, so the reply counts as incomplete, not as empty. The chunk cut to 30 bytes stops inside
    // the key "finish_reason"; finish() still dispatches it, and the parse fails.
    const struct {
        const char* name;
        std::string body;
        const char* error;
    } cases[] = {
        {"llama-server's error line",
         chunk("a") + R"(error: {"code":400,"message":"the request exceeds the available context size","type":"invalid_request_error"})"
                      "\n\ndata: [DONE]\n\n",
         "reported an error: the request exceeds the available context size"},
        {"an error chunk",
         R"(data: {"error":{"code":500,"message":"model crashed","type":"server_error"}})" "\n\n", "reported an error: model crashed"},
        {"an error event", "event: error\ndata: {\"message\":\"out of memory\"}\n\n", "reported an error: out of memory"},
        {"a chunk of another shape", "data: {\"text\":\"hi\"}\n\n", "sent a chunk of another shape: {\"text\":\"hi\"}"},
        {"content that is no text", "data: {\"choices\":[{\"delta\":{\"content\":5}}]}\n\n", "a chunk of another shape"},
        {"a line that is no JSON", "data: hello there\n\n", "sent a line of another shape: hello there"},
        {"an HTML page", "<html><body>Bad gateway</body></html>", "ended before it was complete"},
        {"the end before [DONE]", chunk("a"), "ended before it was complete"},
        {"the end inside a chunk", chunk("a").substr(0, 30), "a line of another shape"},
        {"nothing", "", "sent an empty reply"},
    };
    for (const auto& c : cases) {
        // Pieces of 5 bytes cut through field names and JSON texts, so the errors also have to
        // come out right when the line arrived in parts.
        Outcome outcome = readInPieces(c.body, 5);
        EXPECT_FALSE(outcome.answer) << c.name;
        EXPECT_THAT(outcome.error, HasSubstr(c.error)) << c.name;
    }
}

// Each body goes past one bound while it stays within the others that are checked before it, so
// the message shows which bound stopped the reading.
TEST(ChatStream, AnswersLinesAndStreamsAreBounded) {
    std::string longAnswer;
    // The limit is 65536 bytes: 65 chunks give 65000, and the 66th brings the answer to 66000 and
    // throws. The envelopes keep the stream far below its own 8 MiB.
    for (int i = 0; i < 70; ++i) longAnswer += chunk(std::string(1000, 'x'));
    EXPECT_THAT(readInPieces(longAnswer + "data: [DONE]\n\n", 4096).error, HasSubstr("answer is over 64 KiB"));

    // There is no line end at all, so the error has to come while the line is still growing.
    EXPECT_THAT(readInPieces("data: " + std::string(kLongestLine + 1, 'x'), 65536).error, HasSubstr("a line over 1024 KiB"));

    // Comments add nothing to the answer and each line is short, so only the count of received
    // bytes can stop this. The loop ends at 8388611 bytes: 128 pieces of 65536 reach the limit
    // exactly, and the last piece of 3 bytes goes over it.
    std::string pings;
    while (pings.size() <= kLargestStream) pings += ": ping\n";
    EXPECT_THAT(readInPieces(pings, 65536).error, HasSubstr("reply is over 8 MiB"));

    // The brackets are balanced and would be valid JSON, but the 33rd one opens at depth 32, where
    // the parse gives up.
    std::string deep = "data: " + std::string(100, '[') + std::string(100, ']') + "\n\n";
    EXPECT_THAT(readInPieces(deep, 64).error, HasSubstr("another shape"));
}

TEST(ChatAPI, ModelListsOfTheServers) {
    // This reply carries a "models" list as well; only "data" is read.
    EXPECT_EQ(modelIDs(R"({"models":[{"name":"m.gguf","model":"m.gguf"}],"object":"list","data":[{"id":"m.gguf","object":"model","created":1,"owned_by":"llamacpp","meta":{"n_ctx_train":32768}}]})"),
              std::vector<std::string>{"m.gguf"});
    EXPECT_EQ(modelIDs(R"({"object":"list","data":[{"id":"qwen2.5:1.5b","object":"model"},{"id":"llama3.2:3b","object":"model"}]})"),
              (std::vector<std::string>{"qwen2.5:1.5b", "llama3.2:3b"}));
    EXPECT_TRUE(modelIDs(R"({"object":"list","data":null})").empty());
    EXPECT_TRUE(modelIDs(R"({"object":"list","data":[]})").empty());
    // These are, in order, no JSON, no object, no "data", an entry without an id, an empty id, and
    // a "data" that is no list.
    for (const char* other : {"<html></html>", "[]", R"({"models":[]})", R"({"data":[{"name":"m"}]})",
                              R"({"data":[{"id":""}]})", R"({"data":"m"})"})
        EXPECT_THROW(modelIDs(other), LanguageModelError) << other;
}

// Goes from an error object with a message, through a bare error text, to a body that is not JSON
// and one that is empty. The line feed in the HTML comes out as a blank, and the empty body leaves
// the status alone, without a colon.
TEST(ChatAPI, ErrorRepliesAreDescribedByTheirMessage) {
    EXPECT_EQ(describeErrorReply(503, R"({"error":{"code":503,"message":"Loading model","type":"unavailable_error"}})"),
              "HTTP 503: Loading model");
    EXPECT_EQ(describeErrorReply(404, R"({"error":{"message":"model \"qwen\" not found, try pulling it first","type":"api_error","param":null,"code":null}})"),
              "HTTP 404: model \"qwen\" not found, try pulling it first");
    EXPECT_EQ(describeErrorReply(500, R"({"error":"llama runner process has terminated"})"),
              "HTTP 500: llama runner process has terminated");
    EXPECT_EQ(describeErrorReply(502, "<html>\n<body>Bad Gateway</body></html>"), "HTTP 502: <html> <body>Bad Gateway</body></html>");
    EXPECT_EQ(describeErrorReply(401, ""), "HTTP 401");
}

TEST(ChatAPI, TheRequestCarriesInstructionsPromptAndOptions) {
    std::string body = requestBody({"qwen2.5:1.5b", "Clean up.", "App: Notes\n\nDictation:\nhi", 0, std::nullopt, {}});
    // The exact comparison works because nlohmann's json keeps object keys sorted, whatever order
    // they were set in. The temperature is a double, so 0 is written as 0.0, and the unset token
    // limit and empty stop list leave no keys behind.
    EXPECT_EQ(body, R"({"messages":[{"content":"Clean up.","role":"system"},{"content":"App: Notes\n\nDictation:\nhi","role":"user"}],"model":"qwen2.5:1.5b","stream":true,"temperature":0.0})");
    EXPECT_THAT(requestBody({"m", "i", "", 0.5, 1, {"\nApp:", "\nOutput:"}}),
                HasSubstr(R"("max_tokens":1,"messages")"));
    EXPECT_THAT(requestBody({"m", "i", "", 0.5, 1, {"\nApp:", "\nOutput:"}}),
                HasSubstr(R"("stop":["\nApp:","\nOutput:"])"));
    // The lone byte E9 is not UTF-8 and has to arrive as EF BF BD, the encoding of U+FFFD.
    EXPECT_THAT(requestBody({"m", "i", "caf\xe9", 0, std::nullopt, {}}), HasSubstr("caf\xef\xbf\xbd"));
}

TEST(ChatAPI, AWholeDocumentAnswerAndExcerpts) {
    EXPECT_EQ(answerOfDocument(R"({"id":"x","object":"chat.completion","choices":[{"index":0,"message":{"role":"assistant","content":"Hello."},"finish_reason":"stop"}]})"),
              "Hello.");
    // An older completion reply has "text" where the chat API has "message", so it is refused
    // although it holds an answer.
    EXPECT_THROW(answerOfDocument(R"({"id":"x","object":"text_completion","choices":[{"text":"Hello."}]})"), LanguageModelError);
    EXPECT_THROW(answerOfDocument(R"({"error":{"message":"busy"}})"), LanguageModelError);

    EXPECT_EQ(excerpt(""), "(nothing)");
    EXPECT_EQ(excerpt("a\tb\nc"), "a b c");
    EXPECT_EQ(excerpt(std::string(100, 'x')), std::string(80, 'x') + "...");
    // The first three bytes form a whole character and are kept. E4 announces three bytes as well,
    // but only one is left, so it becomes '?'.
    EXPECT_EQ(excerpt("\xe6\x9d\xb1\xe4"), "\xe6\x9d\xb1?");  // a cut sequence is not passed on
}

}  // namespace
}  // namespace foundationmodels::chat
