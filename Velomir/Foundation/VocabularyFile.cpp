#include "Velomir/Foundation/VocabularyFile.hpp"
#include "Velomir/Foundation/VocabularyJson.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/Foundation/DecimalIdentifier.hpp"
#include "Velomir/Foundation/JsonInteger.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <optional>
#include <system_error>

namespace velomir {
namespace {

using Reason = VocabularyFileError::Reason;

nlohmann::json parsedVocabulary(std::string_view json) {
    try {
        return nlohmann::json::parse(json);
    } catch (const nlohmann::json::exception& error) {
        throw VocabularyFileError(Reason::notJSON, {}, error.what());
    }
}

// The piece less its control characters (C0 but the tab and the line feed, which some models
// write as text, DEL and C1) and its bidirectional controls (U+061C, U+200E, U+200F, U+202A to
// U+202E, U+2066 to U+2069): no model's text may carry an escape sequence, a bell or a carriage
// return to a transcript, a terminal or the window it is typed in, nor turn the text around it
// backwards there. The piece is UTF-8, as the JSON reader checked, so C1 characters are the pairs
// C2 80 to C2 9F, U+061C is D8 9C and the others are E2 80 8E, E2 80 8F, E2 80 AA to AE and
// E2 81 A6 to A9.
std::string withoutControlCharacters(std::string piece) {
    const auto byteAt = [&](std::size_t at) { return at < piece.size() ? static_cast<unsigned char>(piece[at]) : 0; };
    const auto isControl = [&](std::size_t at) {
        const auto byte = byteAt(at), next = byteAt(at + 1), last = byteAt(at + 2);
        if ((byte < 0x20 && byte != '\t' && byte != '\n') || byte == 0x7F) return 1;
        if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) return 2;
        if (byte == 0xD8 && next == 0x9C) return 2;
        if (byte == 0xE2 && next == 0x80 && (last == 0x8E || last == 0x8F || (last >= 0xAA && last <= 0xAE))) return 3;
        if (byte == 0xE2 && next == 0x81 && last >= 0xA6 && last <= 0xA9) return 3;
        return 0;
    };
    std::size_t kept = 0;
    for (std::size_t at = 0; at < piece.size();) {
        if (const int length = isControl(at)) {
            at += std::size_t(length);
            continue;
        }
        piece[kept++] = piece[at++];
    }
    piece.resize(kept);
    return piece;
}

// Pieces by id straight from the text, without the parsed document in between (which takes some
// sixteen bytes a byte of file): the map and the pieces alone, at most `maximum` of them.
// What it refuses, and in which order of precedence (not JSON, then the wrong top level, then the
// first bad member), is what checkPieceDocument refuses of the whole document.
class PiecesReader final : public nlohmann::json_sax<nlohmann::json> {
public:
    PiecesReader(PieceForms forms, std::size_t maximum) : forms_(forms), maximum_(maximum) {}

    PiecesById read(std::string_view json) {
        // The JSON reader holds a string whole (twice over) before it hands it on, so a piece
        // too long for any model is refused before the reader sees it.
        if (longestString(json) > maxPieceBytes)
            throw VocabularyFileError(Reason::tooLarge, {},
                                      "the vocabulary holds a text longer than " + std::to_string(maxPieceBytes) + " bytes");
        nlohmann::json::sax_parse(json, this);
        if (notJSON_) throw VocabularyFileError(Reason::notJSON, {}, *notJSON_);
        if (!shaped_) throw VocabularyFileError(Reason::wrongShape, {}, "the vocabulary is not a JSON map of pieces");
        if (badEntry_)
            throw VocabularyFileError(Reason::badEntry, *badEntry_, "the vocabulary's value of " + *badEntry_ + " is not a piece");
        if (tooMany_)
            throw VocabularyFileError(Reason::tooLarge, {},
                                      "the vocabulary holds more than " + std::to_string(maximum_) + " pieces");
        return std::move(pieces_);
    }

    bool null() override { return member(); }
    bool boolean(bool) override { return member(); }
    bool number_integer(number_integer_t) override { return member(); }
    bool number_unsigned(number_unsigned_t) override { return member(); }
    bool number_float(number_float_t, const string_t&) override { return member(); }
    bool binary(binary_t&) override { return member(); }
    bool string(string_t& value) override {
        if (depth_ != 1) return member();
        const auto id = array_ ? std::optional<std::int64_t>(position_) : parseDecimalInteger(key_);
        ++position_;
        if (!id || refused()) return true;
        // Copied to its own size: the reader's buffer may be twice as large.
        pieces_.insert_or_assign(*id, withoutControlCharacters(std::string(value)));
        tooMany_ = pieces_.size() > maximum_;
        return true;
    }
    bool start_object(std::size_t) override { return open(false); }
    bool start_array(std::size_t) override { return open(true); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool key(string_t& name) override {
        if (depth_ == 1) key_ = name;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
        notJSON_ = error.what();
        return false;
    }

private:
    // The bytes between the quotes of the longest string of the text, escapes counted as written.
    static std::size_t longestString(std::string_view json) {
        std::size_t longest = 0, start = 0;
        bool inside = false;
        for (std::size_t at = 0; at < json.size(); ++at) {
            if (!inside) {
                inside = json[at] == '"';
                start = at + 1;
            } else if (json[at] == '\\') {
                ++at;
            } else if (json[at] == '"') {
                inside = false;
                longest = std::max(longest, at - start);
            }
        }
        return inside ? std::max(longest, json.size() - start) : longest;
    }
    bool refused() const { return !shaped_ || badEntry_ || tooMany_; }
    // A value that is no piece: the whole document's when it is the top level, else a member's.
    bool member() {
        if (depth_ == 0) shaped_ = false;
        if (depth_ == 1) {
            if (!badEntry_) badEntry_ = array_ ? std::to_string(position_) : key_;
            ++position_;
        }
        return true;
    }
    bool open(bool array) {
        if (depth_ == 0) {
            shaped_ = !array || forms_ == PieceForms::arrayOrObject;
            array_ = array;
        } else if (depth_ == 1) {
            member();
        }
        ++depth_;
        return true;
    }
    bool close() {
        --depth_;
        return true;
    }

    PieceForms forms_;
    std::size_t maximum_;
    PiecesById pieces_;
    std::size_t depth_ = 0;
    bool array_ = false;
    bool shaped_ = true;
    bool tooMany_ = false;
    std::int64_t position_ = 0;
    std::string key_;
    std::optional<std::string> badEntry_, notJSON_;
};

// Throws unless the document's top level is one of `forms`, each of its values a string.
void checkPieceDocument(const nlohmann::json& document, PieceForms forms) {
    const bool shaped = document.is_object() || (forms == PieceForms::arrayOrObject && document.is_array());
    if (!shaped) throw VocabularyFileError(Reason::wrongShape, {}, "the vocabulary is not a JSON map of pieces");
    std::size_t position = 0;
    for (auto member = document.begin(); member != document.end(); ++member, ++position)
        if (!member->is_string()) {
            std::string key = document.is_array() ? std::to_string(position) : member.key();
            throw VocabularyFileError(Reason::badEntry, key, "the vocabulary's value of " + key + " is not a piece");
        }
}

// A whole decimal of 0 to 2^31 - 1 with an optional "+"; anything else is no id.
std::optional<std::int32_t> wholeLineId(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
    std::int32_t value = 0;
    const auto* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
}

}  // namespace

std::string readVocabularyText(const std::filesystem::path& file, std::uintmax_t maximumBytes, bool requireUTF8) {
    auto text = foundation::readFileText(file, maximumBytes);
    if (requireUTF8 && !unicode::isValidUTF8(text))
        throw VocabularyFileError(Reason::notUTF8, {}, file.string() + " is not UTF-8 text");
    return text;
}

std::vector<KeyedPiece> keyedPieces(std::string_view json, PieceForms forms) {
    const auto document = parsedVocabulary(json);
    checkPieceDocument(document, forms);
    std::vector<KeyedPiece> pieces;
    pieces.reserve(document.size());
    if (document.is_array()) {
        for (std::size_t id = 0; id < document.size(); ++id)
            pieces.push_back({std::to_string(id), withoutControlCharacters(document[id].get<std::string>())});
    } else {
        for (const auto& [key, value] : document.items())
            pieces.push_back({key, withoutControlCharacters(value.get<std::string>())});
    }
    return pieces;
}

PiecesById piecesById(std::string_view json, PieceForms forms, std::size_t maximumPieces) {
    return PiecesReader(forms, maximumPieces).read(json);
}

PiecesById piecesByIdOf(const nlohmann::json& document, PieceForms forms) {
    checkPieceDocument(document, forms);
    PiecesById pieces;
    pieces.reserve(document.size());
    if (document.is_array()) {
        for (std::size_t id = 0; id < document.size(); ++id)
            pieces[std::int64_t(id)] = withoutControlCharacters(document[id].get<std::string>());
    } else {
        for (const auto& [key, value] : document.items())
            if (const auto id = parseDecimalInteger(key)) pieces[*id] = withoutControlCharacters(value.get<std::string>());
    }
    return pieces;
}

std::vector<std::pair<std::string, std::int32_t>> idsByPiece(std::string_view json, BadIds badIds) {
    return idsByPieceOf(parsedVocabulary(json), badIds);
}

std::vector<std::pair<std::string, std::int32_t>> idsByPieceOf(const nlohmann::json& document, BadIds badIds) {
    if (!document.is_object()) throw VocabularyFileError(Reason::wrongShape, {}, "the vocabulary is not a JSON object");
    static_assert(sizeof(int) == sizeof(std::int32_t));
    std::vector<std::pair<std::string, std::int32_t>> ids;
    ids.reserve(document.size());
    for (const auto& [key, value] : document.items()) {
        if (const auto id = jsonInt(value))
            ids.emplace_back(key, std::int32_t(*id));
        else if (badIds == BadIds::refuse)
            throw VocabularyFileError(Reason::badEntry, key, "the vocabulary's id of " + key + " is not an integer");
    }
    return ids;
}

std::vector<std::int64_t> idsByPosition(std::string_view json) {
    const auto document = parsedVocabulary(json);
    if (!document.is_array()) throw VocabularyFileError(Reason::wrongShape, {}, "not a JSON array");
    std::vector<std::int64_t> ids;
    ids.reserve(document.size());
    for (const auto& value : document) {
        if (!value.is_number_integer()) {
            const auto position = std::to_string(ids.size());
            throw VocabularyFileError(Reason::badEntry, position, "entry " + position + " is not an integer");
        }
        ids.push_back(value.get<std::int64_t>());
    }
    return ids;
}

std::unordered_map<std::string, std::int32_t> lineNumberedTokens(std::string_view text) {
    std::unordered_map<std::string, std::int32_t> tokens;
    std::int32_t number = 0;
    for (std::size_t from = 0; from <= text.size(); ++number) {
        const std::size_t end = std::min(text.find('\n', from), text.size());
        std::string_view line = text.substr(from, end - from);
        const bool last = end == text.size();
        from = end + 1;
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (last && line.empty()) break;
        tokens.insert_or_assign(std::string(line), number);
    }
    return tokens;
}

std::vector<TokenIdLine> tokenIdLines(std::string_view text, char separator) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (text[index] != '\n' || (index > 0 && text[index - 1] == '\r')) continue;
        if (index > start) lines.push_back(text.substr(start, index - start));
        start = index + 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    std::vector<TokenIdLine> entries;
    entries.reserve(lines.size());
    for (const auto line : lines) {
        const auto cut = line.find(separator);
        const auto id = cut == std::string_view::npos ? std::nullopt : wholeLineId(line.substr(cut + 1));
        if (!id)
            throw VocabularyFileError(Reason::malformedLine, std::string(line), "malformed line: " + std::string(line));
        entries.push_back({line.substr(0, cut), *id});
    }
    return entries;
}

}  // namespace velomir
