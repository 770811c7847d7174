#pragma once
// For tests: the generated Kokoro repository (tools/mlbundle/KokoroBundles.hpp) served by a test
// hub, a private models folder, and what a call throws as text.
#include "Velomir/ModelHub/ModelHubTestFixture.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneError.hpp"
#include "tools/mlbundle/KokoroBundles.hpp"

#include <functional>
#include <string>

namespace velomir::testing {

class KokoroAneSetTest : public ModelHubTest {
protected:
    void SetUp() override {
        ModelHubTest::SetUp();
        mlbundle::writeKokoroRepository(served(Repo::kokoro));
    }
    std::filesystem::path models() const { return folder.path() / "models"; }
    std::filesystem::path repository() const { return models() / "kokoro-82m-coreml" / "ANE"; }
    std::size_t requestsFor(const std::string& piece) const {
        std::size_t count = 0;
        for (const auto& request : hub.requests()) count += request.path.find(piece) != std::string::npos;
        return count;
    }
};

// The what() of the exception the call throws, or "no error".
inline std::string kokoroFailure(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "no error";
}

}  // namespace velomir::testing
