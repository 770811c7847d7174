#pragma once
// For tests: the generated LuxTTS repository (tools/mlbundle/LuxTtsBundles.hpp) in a private
// models folder, served by a test hub as well, prompt recordings written as WAV files, and what
// a call throws as text.
#include "Platform/Foundation/FileIO.hpp"
#include "Velomir/Audio/AudioWAV.hpp"
#include "Velomir/ModelHub/ModelHubTestFixture.hpp"
#include "Velomir/TTS/LuxTTS/LuxTtsError.hpp"
#include "tools/mlbundle/LuxTtsBundles.hpp"

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace velomir::testing {

class LuxTtsSetTest : public ModelHubTest {
protected:
    void SetUp() override {
        ModelHubTest::SetUp();
        mlbundle::writeLuxTtsBundles(repository(), layout());
    }
    virtual mlbundle::LuxTtsBundles layout() const { return {}; }
    // The models folder the store is given; the repository is its "luxtts".
    std::filesystem::path models() const { return folder.path() / "models"; }
    std::filesystem::path repository() const { return models() / "luxtts"; }

    // `count` samples of a 220 Hz tone of amplitude `amplitude` at 24 kHz.
    static std::vector<float> tone(std::size_t count, float amplitude = 0.5f) {
        std::vector<float> samples(count);
        for (std::size_t n = 0; n < count; ++n)
            samples[n] = amplitude * float(std::sin(2 * std::numbers::pi * 220.0 * double(n) / 24000.0));
        return samples;
    }
    std::filesystem::path promptFile(const std::vector<float>& samples, const std::string& name = "prompt.wav") const {
        const auto file = folder.path() / name;
        foundation::writeFileAtomically(file, AudioWAV::pcm16Data(samples, 24000, false));
        return file;
    }
};

// The what() of the LuxTtsError the call throws, or "no error".
inline std::string luxTtsFailure(const std::function<void()>& call) {
    try {
        call();
    } catch (const LuxTtsError& error) {
        return error.what();
    }
    return "no error";
}

}  // namespace velomir::testing
