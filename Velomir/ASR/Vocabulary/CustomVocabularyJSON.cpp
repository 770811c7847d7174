// The JSON coding of custom vocabulary terms and of the vocabulary file's configuration.
#include "Velomir/ASR/Vocabulary/CustomVocabularyConfig.hpp"

#include "Platform/Foundation/JSONReading.hpp"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <limits>

namespace velomir {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using foundation::JSONReadError;

// Turns vocabulary JSON into config and term values and back again. Decoding walks from the
// document to its terms; the helpers for optional fields look a key up, give none when it is
// missing or null, and throw through wrongType when the value does not fit. Encoding writes the
// keys in a fixed order and leaves absent fields out, so the same helpers can read the result.
// Thresholds are only required to be finite here; whether the config's own lie in a sensible range
// is left to its validation.
[[noreturn]] void wrongType(const std::string& key, const char* type) {
    throw JSONReadError("\"" + key + "\" is not " + type);
}

// A missing key and an explicit null both give a null pointer, so callers treat them alike. The
// pointer refers into the object, which has to outlive it.
const json* member(const json& object, const char* key) {
    auto found = object.find(key);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

std::optional<float> optionalFloat(const json& object, const char* key) {
    const json* value = member(object, key);
    if (!value) return std::nullopt;
    if (!value->is_number()) wrongType(key, "a number");
    // A number past a 32-bit float's range would read as an infinity.
    const float number = value->get<float>();
    if (!std::isfinite(number)) wrongType(key, "a finite number");
    return number;
}

// The parser stores non-negative integers as unsigned and negative ones as signed, so each kind
// has its own range check. 2147483647 passes the first; 2147483648 fails it, skips the signed
// branch and is refused; -1 passes the second. 3.0 is stored as a floating-point number and is
// refused too.
int asInt(const json& value, const std::string& key) {
    if (value.is_number_unsigned() && value.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<int>::max()))
        return int(value.get<std::uint64_t>());
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        const auto number = value.get<std::int64_t>();
        if (number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max()) return int(number);
    }
    wrongType(key, "a list of integers");
}

std::optional<std::vector<int>> optionalIds(const json& object, const char* key) {
    const json* value = member(object, key);
    if (!value) return std::nullopt;
    if (!value->is_array()) wrongType(key, "a list of integers");
    // An empty list stays a present but empty list, distinct from none, and a single bad element
    // refuses the whole list.
    std::vector<int> ids;
    for (const auto& id : *value) ids.push_back(asInt(id, key));
    return ids;
}

std::optional<std::vector<std::string>> optionalStrings(const json& object, const char* key) {
    const json* value = member(object, key);
    if (!value) return std::nullopt;
    if (!value->is_array()) wrongType(key, "a list of texts");
    std::vector<std::string> texts;
    for (const auto& text : *value) {
        if (!text.is_string()) wrongType(key, "a list of texts");
        texts.push_back(text.get<std::string>());
    }
    return texts;
}

CustomVocabularyTerm decodeTerm(const json& object) {
    if (!object.is_object()) throw JSONReadError("a term is not an object");
    const json* text = member(object, "text");
    if (!text) throw JSONReadError("missing \"text\"");
    if (!text->is_string()) wrongType("text", "a text");
    // The order in which these arguments are evaluated is unspecified, so when several fields are
    // bad, which one gets reported is not fixed. The constructor then clamps: a minSimilarity of
    // 1.5 is stored as 1.
    return CustomVocabularyTerm(text->get<std::string>(), optionalFloat(object, "weight"),
                                optionalStrings(object, "aliases"), optionalIds(object, "tokenIds"),
                                optionalIds(object, "ctcTokenIds"), optionalFloat(object, "minSimilarity"));
}

// A 32-bit value written with the digits that read back as it ("0.52", not 0.5199999809).
ordered_json number(float value) {
    char digits[32];
    const auto written = std::to_chars(digits, digits + sizeof digits, value);
    // The JSON library holds doubles, so the short digits are parsed again as one. Widening the
    // float directly would print its rounding error instead.
    double shortest = value;
    std::from_chars(digits, written.ptr, shortest);
    return shortest;
}

ordered_json encodeTerm(const CustomVocabularyTerm& term) {
    // ordered_json keeps insertion order, so the order of these assignments is the order of the
    // keys in the output.
    ordered_json object = ordered_json::object();
    object["text"] = term.text;
    if (term.weight) object["weight"] = number(*term.weight);
    if (term.aliases) object["aliases"] = *term.aliases;
    if (term.tokenIds) object["tokenIds"] = *term.tokenIds;
    if (term.ctcTokenIds) object["ctcTokenIds"] = *term.ctcTokenIds;
    if (term.minSimilarity) object["minSimilarity"] = number(*term.minSimilarity);
    return object;
}

}  // namespace

std::string CustomVocabularyTerm::encodeJSON() const { return encodeTerm(*this).dump(); }

CustomVocabularyConfig CustomVocabularyConfig::decodeJSON(std::string_view text) {
    // Malformed text throws the JSON library's own parse error here, not a JSONReadError.
    const json document = json::parse(text);
    if (!document.is_object()) throw JSONReadError("the vocabulary is not a JSON object");
    CustomVocabularyConfig config;
    config.alpha = optionalFloat(document, "alpha");
    const json* terms = member(document, "terms");
    // The terms key is the one required member; null counts as missing, while an empty list is
    // accepted.
    if (!terms) throw JSONReadError("missing \"terms\"");
    if (!terms->is_array()) wrongType("terms", "a list of terms");
    for (const auto& term : *terms) config.terms.push_back(decodeTerm(term));
    config.minCtcScore = optionalFloat(document, "minCtcScore");
    config.minSimilarity = optionalFloat(document, "minSimilarity");
    config.minCombinedConfidence = optionalFloat(document, "minCombinedConfidence");
    if (const json* length = member(document, "minTermLength")) {
        // is_number_integer is also true for unsigned values. One above INT64_MAX, such as
        // 9223372036854775808, does not fit the signed field and has to be refused before the
        // conversion below.
        if (!length->is_number_integer() ||
            (length->is_number_unsigned() && length->get<std::uint64_t>() > std::uint64_t(INT64_MAX)))
            wrongType("minTermLength", "an integer");
        config.minTermLength = length->get<std::int64_t>();
    }
    return config;
}

std::string CustomVocabularyConfig::encodeJSON() const {
    ordered_json object = ordered_json::object();
    if (alpha) object["alpha"] = number(*alpha);
    ordered_json list = ordered_json::array();
    for (const auto& term : terms) list.push_back(encodeTerm(term));
    // Written even when the list is empty, because decodeJSON refuses a document without it.
    object["terms"] = std::move(list);
    if (minCtcScore) object["minCtcScore"] = number(*minCtcScore);
    if (minSimilarity) object["minSimilarity"] = number(*minSimilarity);
    if (minCombinedConfidence) object["minCombinedConfidence"] = number(*minCombinedConfidence);
    if (minTermLength) object["minTermLength"] = *minTermLength;
    // dump throws when a term's text is not valid UTF-8.
    return object.dump();
}

}  // namespace velomir
