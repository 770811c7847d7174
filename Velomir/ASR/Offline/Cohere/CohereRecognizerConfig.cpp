/*
 * Checks a recognizer's settings before use and renders them as one line of text. Both functions
 * hand the decoding part to its own validate and describe, so its rules and wording stay in one
 * place.
 */
#include "Velomir/ASR/Offline/Cohere/CohereRecognizerConfig.hpp"

#include "Velomir/ASR/Offline/Cohere/CohereAsrError.hpp"
#include "Velomir/Foundation/ConfigFields.hpp"

namespace velomir {

void CohereRecognizerConfig::validate() const {
    using Folder = std::pair<const char*, const std::filesystem::path*>;
    // Only the names are tested, in this order, and the first empty one throws; whether a folder
    // exists on disk is not looked at.
    for (const auto& [field, folder] : {Folder{"encoder", &encoder}, Folder{"decoder", &decoder}, Folder{"vocabulary", &vocabulary}})
        if (folder->empty()) throw CohereAsrError::invalidInput(fieldOutOfRange(field, "a folder", std::string_view("none")));
    // An enum can be cast from an integer outside its named values, so the number itself goes into
    // the message.
    if (variant != CoherePipeline::DecoderVariant::v2 && variant != CoherePipeline::DecoderVariant::v1)
        throw CohereAsrError::invalidInput(fieldOutOfRange("variant", "v2 or v1", std::int64_t(variant)));
    decoding.validate();
}

std::string CohereRecognizerConfig::describe() const {
    const auto named = [](const std::filesystem::path& folder) { return folder.empty() ? std::string("none") : folder.string(); };
    return ConfigFields()
               .add("encoder", named(encoder))
               .add("decoder", named(decoder))
               .add("vocabulary", named(vocabulary))
               .add("variant", CoherePipeline::name(variant))
               .text() +
           ", " + decoding.describe();
}

}  // namespace velomir
