/*
 * Reads a voice-style JSON file into flat float arrays, and can write the nested form back as
 * JSON. load reads the text, decode turns it into nested vectors, and flatten lays out each
 * component's values once its dims match the expected shape. Failures in reading and decoding
 * arrive as standard exceptions, and load turns them into Supertonic3Error with the file's path.
 */
#include "Velomir/TTS/Supertonic/Supertonic3VoiceStyle.hpp"

#include "Velomir/TTS/Supertonic/Supertonic3Constants.hpp"
#include "Velomir/TTS/Supertonic/Supertonic3Error.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/LittleEndian.hpp"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace velomir {

namespace {

// Far above the 13,000 values of a real style (about 200 KB); a larger file is not a voice style,
// and a JSON parse of it would take many times its size in memory.
constexpr std::uintmax_t kMaximumFileBytes = 4u << 20;

// Missing members are looked for by hand so that the message names the full path, such as
// "style_ttl.dims".
Supertonic3VoiceStyleData::Component decodeComponent(const nlohmann::json& root, const char* key) {
    if (!root.contains(key)) throw std::runtime_error(std::string("key \"") + key + "\" not found");
    const auto& object = root.at(key);
    if (!object.is_object()) throw std::runtime_error(std::string("\"") + key + "\" is not an object");
    for (const char* member : {"data", "dims", "type"})
        if (!object.contains(member))
            throw std::runtime_error(std::string("key \"") + key + "." + member + "\" not found");
    Supertonic3VoiceStyleData::Component component;
    try {
        // get throws when the nesting is not three arrays deep. Rows of unequal length are
        // accepted, and nothing here compares the data with the dims.
        component.data = object.at("data").get<std::vector<std::vector<std::vector<float>>>>();
        component.dims = object.at("dims").get<std::vector<std::int64_t>>();
        component.type = object.at("type").get<std::string>();
    } catch (const nlohmann::json::exception& error) {
        // The library's message does not say which component it concerns, so the key is put in
        // front.
        throw std::runtime_error(std::string("\"") + key + "\": " + error.what());
    }
    return component;
}

nlohmann::ordered_json encodeComponent(const Supertonic3VoiceStyleData::Component& component) {
    nlohmann::ordered_json object;
    object["data"] = component.data;
    object["dims"] = component.dims;
    object["type"] = component.type;
    return object;
}

}  // namespace

// The JSON library's exceptions do not derive from std::runtime_error, so they are rethrown as
// that type to keep the declared promise.
Supertonic3VoiceStyleData Supertonic3VoiceStyleData::decode(std::string_view json) {
    nlohmann::json root;
    try {
        root = nlohmann::json::parse(json);
    } catch (const nlohmann::json::exception& error) {
        throw std::runtime_error(error.what());
    }
    if (!root.is_object()) throw std::runtime_error("not a JSON object");
    // Braced initializers are evaluated left to right, so when both components are bad the error
    // is about "style_ttl".
    return {decodeComponent(root, "style_ttl"), decodeComponent(root, "style_dp")};
}

std::string Supertonic3VoiceStyleData::encode() const {
    // ordered_json keeps the order of insertion; the plain json type sorts its keys and would
    // write "style_dp" first.
    nlohmann::ordered_json root;
    root["style_ttl"] = encodeComponent(styleTtl);
    root["style_dp"] = encodeComponent(styleDp);
    // Floats are widened to double without loss, so finite values decode to the same floats. An
    // infinity or NaN is written as null, which decode refuses.
    return root.dump();
}

// Row-major order, with the last index running fastest: in a [1, 50, 256] tensor the value at
// [0][2][3] lands at 2*256 + 3 = 515. Empty planes and rows add nothing.
std::vector<float> Supertonic3VoiceStyle::flatten(const std::vector<std::vector<std::vector<float>>>& data) {
    // The room reserved is what the file holds, never what its dims claim.
    std::size_t count = 0;
    for (const auto& plane : data)
        for (const auto& row : plane) count += row.size();
    std::vector<float> values;
    values.reserve(count);
    for (const auto& plane : data)
        for (const auto& row : plane) values.insert(values.end(), row.begin(), row.end());
    return values;
}

Supertonic3VoiceStyle Supertonic3VoiceStyle::load(const std::filesystem::path& file) {
    const std::string path = file.string();
    std::string text;
    try {
        // The size limit goes along with the read, ahead of the parse whose memory use it is meant
        // to bound.
        text = foundation::readFileText(file, kMaximumFileBytes);
    } catch (const std::exception& error) {
        throw Supertonic3Error::voiceStyleLoadFailed(path, error.what());
    }
    Supertonic3VoiceStyleData data;
    try {
        data = Supertonic3VoiceStyleData::decode(text);
    } catch (const std::exception& error) {
        // The "decode: " prefix tells a file that was read but not understood from one that could
        // not be read.
        throw Supertonic3Error::voiceStyleLoadFailed(path, std::string("decode: ") + error.what());
    }
    namespace C = Supertonic3Constants;
    // Whole vectors are compared, so a wrong number of dimensions, such as [50, 256] without the
    // leading 1, is a mismatch too.
    const std::vector<std::int64_t> ttlShape{1, C::styleTtlTokens, C::styleTtlDim};
    const std::vector<std::int64_t> dpShape{1, C::styleDpTokens, C::styleDpDim};
    if (data.styleTtl.dims != ttlShape)
        throw Supertonic3Error::voiceStyleShapeMismatch("style_ttl", ttlShape, data.styleTtl.dims);
    if (data.styleDp.dims != dpShape)
        throw Supertonic3Error::voiceStyleShapeMismatch("style_dp", dpShape, data.styleDp.dims);
    // Both shape checks come first, so a refused style is never flattened. stem() drops only the
    // last extension: "a.b.json" is named "a.b".
    Supertonic3VoiceStyle style{file.stem().string(), flatten(data.styleTtl.data), data.styleTtl.dims,
                                flatten(data.styleDp.data), data.styleDp.dims};
    // A number beyond a 32-bit float's range reads as an infinity.
    for (const auto& [key, values] : {std::pair{"style_ttl", &style.ttlValues}, std::pair{"style_dp", &style.dpValues}})
        if (!foundation::allFinite(*values))
            throw Supertonic3Error::voiceStyleLoadFailed(path, std::string("\"") + key + "\" holds a value that is not a finite number");
    return style;
}

}  // namespace velomir
