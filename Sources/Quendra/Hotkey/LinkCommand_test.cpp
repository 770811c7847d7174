/*
 * Checks how links are read, how commands map to their words, which senders count as another
 * application, and the wording of the gap line. Most tests are tables run through a static
 * function of LinkCommand, with the input in the failure message where a row would be hard to
 * find.
 */
#include "Sources/Quendra/Hotkey/LinkCommand.hpp"

#include <gtest/gtest.h>

namespace quendra {
namespace {

using Kind = LinkCommand::Kind;

TEST(LinkCommandTest, ReadsTheCommandOfALink) {
    // Besides plain links, the rows cover mixed case, extra slashes, a missing host, a user and
    // port, an encoded letter, and the filler word "do", which alone is no command. A foreign
    // scheme is refused even when its host is a command.
    const std::pair<const char*, std::optional<Kind>> rows[] = {
        {"quendra://start", Kind::start},
        {"QUENDRA://START", Kind::start},
        {"Quendra://STOP/", Kind::stop},
        {"quendra:///toggle", Kind::toggle},
        {"quendra:privacy", Kind::privacy},
        {"quendra:Privacy/", Kind::privacy},
        {"quendra://listen-on", Kind::listenOn},
        {"quendra://do/listen-off", Kind::listenOff},
        {"quendra://run/start?source=deck#x", Kind::start},  // any first word in the path
        {"quendra://stop/start", Kind::stop},                 // the host comes first
        {"quendra://user@start:99", Kind::start},
        {"quendra://li%73ten-on", Kind::listenOn},
        {"quendra://", std::nullopt},
        {"quendra://do", std::nullopt},
        {"quendra:do", std::nullopt},
        {"quendra://listen_on", std::nullopt},
        {"quendra://format-disk", std::nullopt},
        {"https://start", std::nullopt},
        {"other://start/stop", std::nullopt},
        {"start", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [url, kind] : rows) {
        auto command = LinkCommand::fromURL(url);
        // Compares optional kinds, so a link that gives no command and one that gives the wrong
        // command both fail with the link shown.
        EXPECT_EQ(command ? std::optional<Kind>(command->kind) : std::nullopt, kind) << url;
    }
}

TEST(LinkCommandTest, RawValuesAndTheMicrophone) {
    const std::tuple<Kind, const char*, bool> rows[] = {
        {Kind::start, "start", true},         {Kind::stop, "stop", false},
        {Kind::toggle, "toggle", true},       {Kind::listenOn, "listen-on", true},
        {Kind::listenOff, "listen-off", false}, {Kind::privacy, "privacy", false},
    };
    // Goes both ways, from kind to word and back, which catches a list of words out of step with
    // the enumeration.
    for (const auto& [kind, raw, opens] : rows) {
        EXPECT_EQ(LinkCommand{kind}.rawValue(), raw);
        EXPECT_EQ(LinkCommand::fromRawValue(raw), LinkCommand{kind});
        EXPECT_EQ(LinkCommand{kind}.opensMicrophone(), opens) << raw;
    }
    // The exact lookup knows lowercase only; fromURL() lowercases a word before it asks.
    EXPECT_EQ(LinkCommand::fromRawValue("Start"), std::nullopt);
}

// The scheme comes back in the case it was written in, so callers that compare it must lowercase
// it themselves.
TEST(LinkCommandTest, SchemeAsWritten) {
    EXPECT_EQ(LinkCommand::scheme("Quendra://x"), "Quendra");
    EXPECT_EQ(LinkCommand::scheme("x-web+app.1:go"), "x-web+app.1");
    EXPECT_EQ(LinkCommand::scheme("no scheme here"), std::nullopt);
    EXPECT_EQ(LinkCommand::scheme("1abc:x"), std::nullopt);
    EXPECT_EQ(LinkCommand::scheme(":x"), std::nullopt);
    // A space before the colon makes the scheme invalid, so a sentence with a colon in it is not
    // taken for a link.
    EXPECT_EQ(LinkCommand::scheme("a b:x"), std::nullopt);
}

TEST(LinkCommandTest, OtherApplications) {
    struct Row {
        std::optional<std::string> identifier;
        bool regular;
        bool other;
    };
    // "com.apple.siri.helper" and "com.apple.sirix" differ only in the dot after the sender's
    // name, and that dot decides. A missing identifier is never another application, even for a
    // regular one.
    const Row rows[] = {
        {"com.apple.siri", true, false},        {"COM.Apple.Siri", true, false},
        {"com.apple.siri.helper", true, false}, {"com.apple.sirix", true, true},
        {"com.apple.shortcuts", true, false},   {"com.apple.workflowkit.x", true, false},
        {"com.apple.assistant", true, false},   {"org.gnome.TextEditor", true, true},
        {"org.gnome.TextEditor", false, false},  // a menu-bar-only application
        {std::nullopt, true, false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(LinkCommand::isFromOtherApp(row.identifier, row.regular), row.other) << row.identifier.value_or("-");
}

TEST(LinkCommandTest, StartGapLine) {
    using namespace std::chrono;
    const system_clock::time_point link = system_clock::time_point{} + seconds(1'800'000'000);
    // Gives the time s seconds after the link arrived, cast from fractional seconds to the clock's
    // duration.
    auto after = [&](double s) { return link + duration_cast<system_clock::duration>(duration<double>(s)); };
    // 0.3124 s is 312.4 ms and rounds down to 312; 1.0006 s below is 1000.6 ms and rounds up to
    // 1001.
    EXPECT_EQ(LinkCommand::startGapLine(link, after(0.3124), 80),
              "link: start gap 312ms (link received to recording; microphone opened in 80ms)");
    EXPECT_EQ(LinkCommand::startGapLine(link, after(1.0006), std::nullopt),
              "link: start gap 1001ms (link received to recording)");
    // A known opening time of 80 ms does not appear when no recording followed.
    EXPECT_EQ(LinkCommand::startGapLine(link, std::nullopt, 80),
              "link: start gap unknown (no audio within 5 s of the link)");
}

}  // namespace
}  // namespace quendra
