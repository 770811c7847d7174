/*
 * Works out how a decoder model's inputs and outputs belong together by reading only its
 * description, without running it. The discover function first picks the audio output by shape,
 * then collects the input shapes, then sorts the remaining outputs into exact name matches and
 * per-shape queues. Walking the canonical list, it pairs each input present from one of those two
 * sources. A missing audio output or an input left without a partner ends the search with a
 * DiscoveryError.
 */
#include "Velomir/TTS/Pocket/PocketTtsMimiKeys.hpp"

#include "Velomir/TTS/Pocket/PocketTtsConstants.hpp"
#include "Velomir/Foundation/NumbersInText.hpp"

#include <algorithm>
#include <deque>
#include <limits>
#include <set>

namespace velomir {

namespace {

using Shape = std::vector<std::int64_t>;

std::optional<Shape> shapeOf(const coreml::MLFeatureDescription& feature) {
    if (!feature.multiArrayConstraint) return std::nullopt;
    return feature.multiArrayConstraint->shape;
}

// Ascending trailing number, names without one last; ties by name.
bool beforeByTrailingNumber(const std::string& a, const std::string& b) {
    constexpr auto none = std::numeric_limits<std::int64_t>::max();
    const auto numberA = trailingNumber(a), numberB = trailingNumber(b);
    // A name ending in 9 gets {0, 9} and sorts before one ending in 10 with {0, 10}, which plain
    // text order would reverse. A name without a number gets {1, max}, behind them all.
    const std::pair keyA{numberA ? 0 : 1, numberA.value_or(none)};
    const std::pair keyB{numberB ? 0 : 1, numberB.value_or(none)};
    if (keyA != keyB) return keyA < keyB;
    return a < b;
}

}  // namespace

// The order matters: inputs of equal shape without a namesake take outputs from one queue in this
// order, so moving an entry can change its partner.
const std::array<std::string_view, 24> PocketTtsMimiKeys::canonicalStateInputs{
    "upsample_partial", "attn0_cache",      "attn0_offset",     "attn1_cache",      "attn1_offset",
    "conv0_prev",       "conv0_first",      "convtr0_partial",  "res0_conv0_prev",  "res0_conv0_first",
    "res0_conv1_prev",  "res0_conv1_first", "convtr1_partial",  "res1_conv0_prev",  "res1_conv0_first",
    "res1_conv1_prev",  "res1_conv1_first", "convtr2_partial",  "res2_conv0_prev",  "res2_conv0_first",
    "res2_conv1_prev",  "res2_conv1_first", "conv_final_prev",  "conv_final_first"};

PocketTtsMimiKeys::DiscoveryError PocketTtsMimiKeys::DiscoveryError::unmatchedStateInput(
    const std::string& name, const std::vector<std::int64_t>& shape) {
    return {Case::unmatchedStateInput, "PocketTTS Mimi decoder: no output of shape " + bracketedList(shape) +
                                           " for state input '" + name + "'"};
}

PocketTtsMimiKeys::DiscoveryError PocketTtsMimiKeys::DiscoveryError::missingAudioOutput() {
    return {Case::missingAudioOutput, "PocketTTS Mimi decoder is missing a [1, 1, 1920] audio output"};
}

PocketTtsMimiKeys PocketTtsMimiKeys::discover(const coreml::MLModelDescription& model) {
    const Shape audioShape{1, 1, PocketTtsConstants::samplesPerFrame};
    PocketTtsMimiKeys keys;
    // The first output of this shape wins; a further one is treated below like an ordinary state
    // output.
    for (const auto& [name, feature] : model.outputDescriptionsByName)
        if (shapeOf(feature) == audioShape) {
            keys.audioOutput = name;
            break;
        }
    if (keys.audioOutput.empty()) throw DiscoveryError::missingAudioOutput();

    for (const auto& [name, feature] : model.inputDescriptionsByName)
        if (const auto shape = shapeOf(feature); shape && name != "latent") keys.stateShapes[name] = *shape;

    std::set<std::string> exactPairs;
    std::map<Shape, std::deque<std::string>> buckets;
    for (const auto& [name, feature] : model.outputDescriptionsByName) {
        if (name == keys.audioOutput) continue;
        // An output named like an input stays out of the queues, so no other input can take it.
        if (keys.stateShapes.contains(name)) exactPairs.insert(name);
        else if (const auto shape = shapeOf(feature)) buckets[*shape].push_back(name);
    }
    for (auto& [shape, names] : buckets) std::sort(names.begin(), names.end(), beforeByTrailingNumber);

    for (const std::string_view canonical : canonicalStateInputs) {
        const std::string input(canonical);
        const auto shape = keys.stateShapes.find(input);
        // An absent input is skipped, so the mapping can hold fewer pairs than the list has names.
        if (shape == keys.stateShapes.end()) continue;
        if (exactPairs.contains(input)) {
            keys.stateMapping.emplace_back(input, input);
            continue;
        }
        const auto bucket = buckets.find(shape->second);
        if (bucket == buckets.end() || bucket->second.empty())
            throw DiscoveryError::unmatchedStateInput(input, shape->second);
        // If attn0_offset and attn1_offset share a shape whose queue holds outputs ending in 9 and
        // 10, the first takes 9 and the second 10. Outputs still queued at the end are ignored.
        keys.stateMapping.emplace_back(input, bucket->second.front());
        bucket->second.pop_front();
    }
    return keys;
}

}  // namespace velomir
