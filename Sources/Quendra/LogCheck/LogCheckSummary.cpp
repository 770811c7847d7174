/*
 * Turns the result of a check into JSON, writes it as text, and finds the first place where two
 * such values differ. summary builds the picture from findingSummary and runSummary; the last run
 * and the excerpt go in as counts and SHA-256 digests, while evidence lines stay readable.
 * summaryCommand chains reading, check, summary and summaryText over a list of files.
 * firstDifference is independent of that path and walks two values side by side.
 */
#include "Sources/Quendra/LogCheck/LogCheckSummary.hpp"

#include "Platform/CryptoKit/Digest.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <nlohmann/json.hpp>

#include <charconv>
#include <map>

namespace quendra::LogCheck {
namespace {

using nlohmann::json;

std::string joined(const std::vector<Line>& lines, bool numbers) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) text += numbers ? "," : "\n";
        text += numbers ? std::to_string(lines[i].n) : lines[i].text;
    }
    return text;
}

// Cuts by code points rather than bytes, so a multi-byte character is never split in a message.
std::string firstCharacters(const std::string& text, size_t count) {
    std::u32string points = unicode::codePoints(text);
    if (points.size() > count) points.resize(count);
    return unicode::utf8(points);
}

std::string decimal(const json& number) {
    if (number.is_boolean()) return number.get<bool>() ? "1" : "0";
    if (number.is_number_integer()) return number.dump();
    char buffer[64];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, number.get<double>()).ptr;
    return std::string(buffer, end);
}

bool isNumberLike(const json& value) { return value.is_number() || value.is_boolean(); }

// Two integers are compared as integers, because doubles merge neighbours above 2^53, such as
// 9007199254740992 and 9007199254740993. Mixed pairs go through double, so 2 equals 2.0 and true
// equals 1.
bool sameNumber(const json& a, const json& b) {
    auto asDouble = [](const json& v) { return v.is_boolean() ? (v.get<bool>() ? 1.0 : 0.0) : v.get<double>(); };
    if (a.is_number_integer() && b.is_number_integer()) return a.get<int64_t>() == b.get<int64_t>();
    return asDouble(a) == asDouble(b);
}

}  // namespace

// Evidence and the earlier problem are written as arrays whose meaning lies in the position of
// each item, so their order is part of the format.
json findingSummary(const Finding& finding) {
    json evidence = json::array();
    for (const Line& line : finding.evidence) evidence.push_back(json::array({line.n, line.text}));
    json earlier = nullptr;
    if (finding.earlier)
        earlier = json::array({finding.earlier->n, finding.earlier->ts, finding.earlier->text, finding.earlier->viaRule});
    return json{{"id", finding.id},
                {"certainty", finding.certainty},
                {"count", finding.count},
                {"weekCount", finding.weekCount},
                {"evidence", evidence},
                {"earlier", earlier},
                {"tips", finding.tips},
                {"related", finding.related}};
}

// A run without a version still gets the key, as null, since firstDifference reports an absent key
// even against null. Line numbers and texts are hashed apart: if only sha256 differs, the same
// lines were kept but their text came out differently.
json runSummary(const Run& run) {
    return json{{"start", run.start},
                {"version", run.version ? json(*run.version) : json(nullptr)},
                {"entries", run.entries.size()},
                {"lineNumbers", cryptokit::sha256Hex(joined(run.entries, true))},
                {"sha256", cryptokit::sha256Hex(joined(run.entries, false))}};
}

json summary(const Result& result) {
    json findings = json::array(), info = json::array();
    for (const Finding& finding : result.findings) findings.push_back(findingSummary(finding));
    for (const Finding& finding : result.info) info.push_back(findingSummary(finding));
    // The excerpt's counts and digest depend on this budget, so two summaries compare only when
    // both were made with the same one.
    ShareText share = result.shareText(kShareBudget);
    return json{{"verdict", result.verdict},
                {"findings", findings},
                {"info", info},
                {"runs", result.runs},
                {"weekRuns", result.weekRuns},
                {"lines", result.lines},
                {"before", result.before},
                {"kept", result.kept},
                {"dropped", result.dropped},
                {"devices", result.devices},
                {"checks", result.checks},
                {"lastRun", result.lastRun ? runSummary(*result.lastRun) : json(nullptr)},
                {"excerpt", json{{"lines", share.lines},
                                 {"bytes", share.bytes},
                                 {"truncated", share.cut},
                                 {"sha256", cryptokit::sha256Hex(share.text)}}}};
}

std::optional<std::string> summaryText(const json& value) {
    try {
        // nlohmann's objects keep their keys sorted and its writer leaves "/" alone.
        return value.dump(-1, ' ', false, json::error_handler_t::strict);
    } catch (const json::exception&) {
        // The strict handler throws on a string that isn't UTF-8, and the caller gets nothing
        // instead of an exception.
        return std::nullopt;
    }
}

// The path grows on the way down by ".key" or "[index]", as in ".f[1][1]", and the first mismatch
// found ends the walk.
std::optional<std::string> firstDifference(const json& got, const json& want, const std::string& path) {
    if (got.is_object() && want.is_object()) {
        // Collects the keys of both sides in sorted order, so a key absent from either is noticed
        // and the report doesn't depend on which side is which.
        std::map<std::string, bool> keys;
        for (const auto& item : got.items()) keys[item.key()] = true;
        for (const auto& item : want.items()) keys[item.key()] = true;
        for (const auto& [key, unused] : keys) {
            (void)unused;
            // This test must come before the lookups below: operator[] on a const object needs the
            // key to exist.
            if (!got.contains(key) || !want.contains(key)) return path + "." + key + " missing on one side";
            if (auto difference = firstDifference(got[key], want[key], path + "." + key)) return difference;
        }
        return std::nullopt;
    }
    if (got.is_array() && want.is_array()) {
        // Lengths are compared first, which keeps the indexes below valid on both sides.
        if (got.size() != want.size())
            return path + ": " + std::to_string(got.size()) + " items, expected " + std::to_string(want.size());
        for (size_t i = 0; i < got.size(); ++i)
            if (auto difference = firstDifference(got[i], want[i], path + "[" + std::to_string(i) + "]")) return difference;
        return std::nullopt;
    }
    if (got.is_null() && want.is_null()) return std::nullopt;
    if (got.is_string() && want.is_string()) {
        if (got == want) return std::nullopt;
        return path + ": \"" + firstCharacters(got.get<std::string>(), 80) + "\", expected \"" +
               firstCharacters(want.get<std::string>(), 80) + "\"";
    }
    if (isNumberLike(got) && isNumberLike(want)) {
        if (sameNumber(got, want)) return std::nullopt;
        return path + ": " + decimal(got) + ", expected " + decimal(want);
    }
    // Reached by values of different kinds, such as null against an array. The replace handler
    // keeps the message from throwing on text that isn't UTF-8.
    return path + ": " + got.dump(-1, ' ', false, json::error_handler_t::replace) + " vs " +
           want.dump(-1, ' ', false, json::error_handler_t::replace);
}

// The first file that fails ends the command and discards the summaries gathered so far, so the
// output is either complete or one error line.
CommandOutcome summaryCommand(const std::vector<std::string>& paths) {
    auto rules = Rules::builtIn();
    if (!rules) return {false, "the rules inside the app don't load\n"};
    json all = json::object();
    for (const std::string& path : paths) {
        // The app keeps its log under 2 MB; a file far beyond that, a pipe or a device is no log.
        constexpr std::uintmax_t maximumLogBytes = std::uintmax_t{64} << 20;
        // Stays empty when the read throws, so a failed read ends in the same message as text that
        // isn't UTF-8.
        std::optional<std::string> text;
        try {
            text = foundation::readFileText(path, maximumLogBytes);
        } catch (...) {
        }
        if (!text || !unicode::isValidUTF8(*text))
            return {false, "can't read " + unicode::replacingControlCharacters(path) + "\n"};
        // The key is the file name without its folder: given d1/x.log and d2/x.log, the later one
        // replaces the earlier.
        all[std::filesystem::path(path).filename().string()] = summary(check(*text, rules));
    }
    auto printed = summaryText(all);
    if (!printed) return {false, ""};
    return {true, *printed + "\n"};
}

}  // namespace quendra::LogCheck
