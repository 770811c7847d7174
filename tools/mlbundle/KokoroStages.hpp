#pragma once
// For the Kokoro writers alone (KokoroBundles.cpp, KokoroV3Bundles.cpp): one stage bundle's
// builder with the inputs Kokoro stages declare, and the stage programs both model sets share.
#include "tools/mlbundle/BundleBuilder.hpp"
#include "tools/mlbundle/KokoroBundles.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace mlbundle::kokorostages {

inline constexpr std::int64_t kWidth = 4, kStyle = 128, kDescribedTokens = 8, kDescribedFrames = 16;
inline constexpr std::int64_t F = kFlexible;

struct Stage {
    Stage(const KokoroBundles& layout, const std::string& name)
        : flexible(std::find(layout.legacyStages.begin(), layout.legacyStages.end(), name) == layout.legacyStages.end()) {}
    BundleBuilder b{"main", "ios17"};
    bool flexible;

    // A [1, tokens] (or [1, C, frames], ...) input; a flexible one admits 1 to `upper` along its
    // flexible axis, a legacy one has the described size only.
    std::string input(const std::string& name, DataType type, const Shape& shape, const Shape& described,
                      std::int64_t upper) {
        if (!flexible) return b.input(name, type, described);
        const auto value = b.input(name, type, shape, described);
        std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
        for (const auto size : shape) ranges.push_back(size == F ? std::pair<std::int64_t, std::int64_t>{1, upper}
                                                                 : std::pair<std::int64_t, std::int64_t>{size, size});
        b.rangeShapes(name, ranges);
        return value;
    }
    std::string tokens(const std::string& name, DataType type = DataType::int32) {
        return input(name, type, {1, F}, {1, kDescribedTokens}, 512);
    }
    std::string frames(const std::string& name, DataType type, Shape shape) {
        Shape described = shape;
        std::replace(described.begin(), described.end(), F, kDescribedFrames);
        return input(name, type, shape, described, -1);
    }
    std::string cast(const std::string& x, DataType to, const char* toText, const std::string& name, Shape shape) {
        return b.op("cast", {{"x", x}, {"dtype", b.text(name + "_dtype", toText)}}, {name, to, std::move(shape)});
    }
    // "duration" fp32 [1, N]: (1 + id mod 3) / speed for int32 ids [1, N] and an fp16 speed [1].
    std::string cycleDurations(const std::string& ids, const std::string& speed) {
        const auto cycle = b.op("mod", {{"x", ids}, {"y", b.integer("three", 3)}}, {"id_cycle", DataType::int32, {1, F}});
        const auto frames = cast(cycle, DataType::float32, "fp32", "cycle_fp32", {1, F});
        const auto plain =
            b.op("add", {{"x", frames}, {"y", b.real("one", 1)}}, {"plain_duration", DataType::float32, {1, F}});
        const auto speed32 = cast(speed, DataType::float32, "fp32", "speed_fp32", {1});
        return b.op("real_div", {{"x", plain}, {"y", speed32}}, {"duration", DataType::float32, {1, F}});
    }
};

// The stages of the seven-stage set (KokoroBundles.hpp gives their formulas).
BundleBuilder albertStage(const KokoroBundles& layout);
BundleBuilder postAlbertStage(const KokoroBundles& layout);
BundleBuilder alignmentStage(const KokoroBundles& layout);
BundleBuilder prosodyStage(const KokoroBundles& layout);
BundleBuilder noiseStage(const KokoroBundles& layout);
BundleBuilder vocoderStage(const KokoroBundles& layout);
BundleBuilder tailStage(const KokoroBundles& layout);

}  // namespace mlbundle::kokorostages
