#pragma once
// The names of the Mimi decoder's audio output and of the output that carries the next value of
// each of its state inputs, found from the model's description.
#include "Platform/CoreML/MLModelDescription.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velomir {

struct PocketTtsMimiKeys {
    class DiscoveryError : public std::runtime_error {
    public:
        enum class Case { unmatchedStateInput, missingAudioOutput };
        static DiscoveryError unmatchedStateInput(const std::string& name, const std::vector<std::int64_t>& shape);
        static DiscoveryError missingAudioOutput();
        Case errorCase() const noexcept { return case_; }

    private:
        DiscoveryError(Case errorCase, const std::string& description)
            : std::runtime_error(description), case_(errorCase) {}
        Case case_;
    };

    // The decoder's state inputs in the order they are paired.
    static const std::array<std::string_view, 24> canonicalStateInputs;

    // Reads the description only: the [1, 1, 1920] output, then every canonical state input
    // present paired with the output of its own name or, failing that, with the first unused
    // output of its shape (outputs of one shape ordered by their trailing numbers).
    static PocketTtsMimiKeys discover(const coreml::MLModelDescription& model);

    std::string audioOutput;
    std::vector<std::pair<std::string, std::string>> stateMapping;  // (input, output)
    std::map<std::string, std::vector<std::int64_t>> stateShapes;   // every multi-array input but "latent"
    bool operator==(const PocketTtsMimiKeys&) const = default;
};

}  // namespace velomir
