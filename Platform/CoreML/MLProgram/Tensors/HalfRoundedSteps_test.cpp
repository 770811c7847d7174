// Steps rounding their half-precision values in registers (a product's finishing steps, a norm's
// row, a softmax row, a combination of two operands) on every road the processor runs, against
// the same steps made one at a time and each rounded by accelerate::roundToHalfPrecision: every
// bit the same, over values at the rounding's turns (ties to even, the largest half float and
// the tie above it, the subnormal halves and the ties between them, infinities, NaN payloads)
// and lengths that end inside, at and just past a block of 16.
#include "Platform/Accelerate/HalfFloat.hpp"
#include "Platform/CoreML/MLProgram/Tensors/HalfRoundedSteps.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace coreml::mlprogram {
namespace {

std::uint32_t bitsOf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
float fromBits(std::uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

constexpr std::size_t kLengths[] = {1, 15, 16, 17, 100};

// `count` values: the rounding's turns first (in an order that `shift` rotates, so each lands in
// a block's head, middle and tail for some length), then values drawn from `seed` over a few
// binades around 1 and around the largest half float.
std::vector<float> valuesAtTheTurns(std::size_t count, std::size_t shift, unsigned seed) {
    const float turns[] = {
        1.0f + 1.0f / 2048,         // a tie: to even, 1
        1.0f + 3.0f / 2048,         // a tie: to even, up
        -(1.0f + 1.0f / 2048),      //
        1.0f + 1.0f / 4096,         // under a tie
        65504.0f,                   // the largest half float
        65519.996f,                 // just under the tie above it
        65520.0f,                   // the tie: infinity
        -65520.0f,                  //
        0x1p-24f,                   // the smallest subnormal half
        0x1p-25f,                   // the tie between it and zero: zero
        0x3p-25f,                   // a tie between subnormals: to even, 2⁻²³
        0x1.ffcp-15f,               // just under the smallest normal half
        0x1p-14f,                   // the smallest normal half
        0x1.002p-14f,               // a tie just above it
        0.0f, -0.0f,
        std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
        fromBits(0x7fc01234),       // a NaN whose payload half precision cannot hold
        fromBits(0xffc00001),
        1e-30f, -3e38f, 7.5f, -0.3f,
    };
    constexpr std::size_t kTurns = sizeof turns / sizeof turns[0];
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> near(-6, 6), large(-70000, 70000);
    std::vector<float> values(count);
    for (std::size_t i = 0; i < count; ++i)
        values[i] = i < kTurns ? turns[(i + shift) % kTurns] : i % 5 == 0 ? large(generator) : near(generator);
    return values;
}

// Every value's bits the same; but where `activated` (when given) holds a NaN, only a NaN: silu
// makes x · e^-|x| of a NaN from two NaNs of opposite signs, and which sign the product carries is
// the compiler's choice of operand order, which applyFloatFunction's own vector loop and its last
// values make differently.
void expectSameBits(const std::vector<float>& got, const std::vector<float>& expected, const std::vector<float>* activated = nullptr) {
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (activated && std::isnan((*activated)[i])) {
            ASSERT_TRUE(std::isnan(got[i]) && std::isnan(expected[i])) << "at " << i;
            continue;
        }
        ASSERT_EQ(bitsOf(got[i]), bitsOf(expected[i])) << "at " << i << ": " << got[i] << " against " << expected[i];
    }
}

// Every road this processor runs, by name.
std::vector<std::pair<const char*, RoundingRoad>> roadsToTest() {
    std::vector<std::pair<const char*, RoundingRoad>> roads;
    for (const auto& [name, road] : {std::pair{"portable", RoundingRoad::portable}, std::pair{"avx2", RoundingRoad::avx2},
                                     std::pair{"avx512", RoundingRoad::avx512}}) {
        if (roundingRoadRuns(road)) roads.emplace_back(name, road);
        else std::printf("[ skipped  ] the %s rounding road: this processor lacks its instructions\n", name);
    }
    return roads;
}

void roundAll(std::vector<float>& values) { accelerate::roundToHalfPrecision(values); }

// The steps one after another, each over all the values and each rounded on its own.
std::vector<float> stepByStep(const FinishingSteps& steps, std::vector<float> values) {
    const std::size_t count = values.size();
    if (steps.roundToHalf && steps.roundsGiven) roundAll(values);
    if (steps.activation) {
        applyFloatFunction(*steps.activation, values.data(), values.data(), count, steps.parameters);
        if (steps.roundToHalf) roundAll(values);
    }
    if (steps.scale) {
        combineFloats(FloatOperation::mul, values.data(), false, &*steps.scale, true, values.data(), count);
        if (steps.roundToHalf) roundAll(values);
    }
    if (steps.addend) {
        combineFloats(FloatOperation::add, values.data(), false, steps.addend, false, values.data(), count);
        if (steps.roundToHalf) roundAll(values);
    }
    return values;
}

TEST(HalfRoundedSteps, StepsInOneLoopMatchEachStepInTurnOnEveryRoad) {
    struct Activation {
        const char* name;
        std::optional<FloatFunction> function;
        FunctionParameters parameters = {};
    };
    // A product's folded activations and one with a parameter.
    const Activation activations[] = {
        {"none", std::nullopt},
        {"relu", FloatFunction::relu},
        {"relu6", FloatFunction::relu6},
        {"sigmoid", FloatFunction::sigmoid},
        {"tanh", FloatFunction::tanh},
        {"silu", FloatFunction::silu},
        {"softsign", FloatFunction::softsign},
        {"leaky relu", FloatFunction::leakyRelu, {.alpha = 0.1f}},
    };
    // No scale, an exact one, one that rounds every product, and a negative one.
    const std::optional<float> scales[] = {std::nullopt, 0.5f, 1.0f / 3, -3.0f};
    for (const auto& [roadName, road] : roadsToTest())
        for (const Activation& activation : activations)
            for (const std::optional<float>& scale : scales)
                for (const bool added : {false, true})
                    for (const int rounding : {0, 1, 2})  // none, after each step, the given values too
                        for (const std::size_t length : kLengths) {
                            SCOPED_TRACE(std::string(roadName) + " " + activation.name + " scale " +
                                         (scale ? std::to_string(*scale) : "none") + (added ? " added" : "") + " rounding " +
                                         std::to_string(rounding) + " length " + std::to_string(length));
                            const std::vector<float> given = valuesAtTheTurns(length, length, 7);
                            // The addend's own turns fall beside other values than the given ones'.
                            const std::vector<float> addend = valuesAtTheTurns(length, length + 5, 11);
                            const FinishingSteps steps{.roundsGiven = rounding == 2,
                                                       .activation = activation.function,
                                                       .parameters = activation.parameters,
                                                       .scale = scale,
                                                       .addend = added ? addend.data() : nullptr,
                                                       .roundToHalf = rounding > 0};
                            std::vector<float> finished = given;
                            finishFloats(steps, finished.data(), finished.size(), road);
                            expectSameBits(finished, stepByStep(steps, given),
                                           activation.function == FloatFunction::silu ? &given : nullptr);
                        }
}

TEST(HalfRoundedSteps, GatesRoundEachStepAsTheStepsDidOnEveryRoad) {
    for (const auto& [roadName, road] : roadsToTest())
        for (const std::size_t length : kLengths)
            for (const bool roundToHalf : {false, true}) {
                SCOPED_TRACE(std::string(roadName) + " length " + std::to_string(length) + (roundToHalf ? " rounded" : ""));
                const std::vector<float> given = valuesAtTheTurns(length, 1, 31), gates = valuesAtTheTurns(length, 4, 37);
                // The gate as its steps: both halves rounded, the sigmoid rounded, the product rounded.
                std::vector<float> expected = given, expectedGates = gates;
                if (roundToHalf) roundAll(expected), roundAll(expectedGates);
                applyFloatFunction(FloatFunction::sigmoid, expectedGates.data(), expectedGates.data(), length);
                if (roundToHalf) roundAll(expectedGates);
                combineFloats(FloatOperation::mul, expected.data(), false, expectedGates.data(), false, expected.data(), length);
                if (roundToHalf) roundAll(expected);
                std::vector<float> gated = given, gatesLeft = gates;
                gateFloats(gated.data(), gatesLeft.data(), length, roundToHalf, road);
                expectSameBits(gated, expected);
            }
}

TEST(HalfRoundedSteps, NormRowsRoundedAsMadeMatchTheNormThenTheRoundingOnEveryRoad) {
    std::mt19937 generator(41);
    std::uniform_real_distribution<float> uniform(-3, 3);
    const auto drawn = [&](std::size_t count) {
        std::vector<float> values(count);
        for (float& value : values) value = uniform(generator);
        return values;
    };
    for (const auto& [roadName, road] : roadsToTest())
        for (const std::size_t length : kLengths)
            for (int parameters = 0; parameters < 4; ++parameters) {  // gamma, beta, both or neither
                SCOPED_TRACE(std::string(roadName) + " length " + std::to_string(length) + " parameters " + std::to_string(parameters));
                const std::vector<float> in = drawn(length), gamma = drawn(length), beta = drawn(length);
                const float* g = parameters & 1 ? gamma.data() : nullptr;
                const float* b = parameters & 2 ? beta.data() : nullptr;
                std::vector<float> expected(length), rounded(length, -1.0f), inPlace = in;
                normalizeRow(in.data(), expected.data(), length, 1e-5, g, b);
                roundAll(expected);
                normalizeRowToHalf(in.data(), rounded.data(), length, 1e-5, g, b, road);
                expectSameBits(rounded, expected);
                normalizeRowToHalf(inPlace.data(), inPlace.data(), length, 1e-5, g, b, road);
                expectSameBits(inPlace, expected);
            }
}

TEST(HalfRoundedSteps, SoftmaxRowsRoundedAsDividedMatchTheRowThenTheRoundingOnEveryRoad) {
    for (const auto& [roadName, road] : roadsToTest())
        for (const std::size_t length : kLengths) {
            SCOPED_TRACE(std::string(roadName) + " length " + std::to_string(length));
            // Scores over a wide range, so the terms run from 1 down through the subnormal halves.
            std::vector<float> scores(length);
            for (std::size_t i = 0; i < length; ++i) scores[i] = float(std::sin(double(i) * 0.37) * 12.0 - 4.0);
            std::vector<float> expected(length), rounded(length, -1.0f), inPlace = scores;
            softmaxRow(scores.data(), expected.data(), length, false);
            roundAll(expected);
            softmaxRowToHalf(scores.data(), rounded.data(), length, road);
            expectSameBits(rounded, expected);
            softmaxRowToHalf(inPlace.data(), inPlace.data(), length, road);
            expectSameBits(inPlace, expected);
        }
}

TEST(HalfRoundedSteps, CombinedOperandsRoundedAsMadeMatchTheCombinationThenTheRoundingOnEveryRoad) {
    const FloatOperation operations[] = {FloatOperation::add,  FloatOperation::sub,     FloatOperation::mul,
                                         FloatOperation::div,  FloatOperation::maximum, FloatOperation::minimum};
    for (const auto& [roadName, road] : roadsToTest())
        for (const std::size_t length : kLengths) {
            // The two operands' turns beside other values than each other's.
            const std::vector<float> a = valuesAtTheTurns(length, 3, 21), b = valuesAtTheTurns(length, 9, 23);
            for (const FloatOperation operation : operations)
                for (int layout = 0; layout < 4; ++layout) {
                    const bool aRepeated = layout & 1, bRepeated = layout & 2;
                    SCOPED_TRACE(std::string(roadName) + " operation " + std::to_string(int(operation)) + " layout " +
                                 std::to_string(layout) + " length " + std::to_string(length));
                    std::vector<float> expected(length), rounded(length, -1.0f), inPlace = a;
                    combineFloats(operation, a.data(), aRepeated, b.data(), bRepeated, expected.data(), length);
                    roundAll(expected);
                    combineFloatsToHalf(operation, a.data(), aRepeated, b.data(), bRepeated, rounded.data(), length, road);
                    expectSameBits(rounded, expected);
                    if (aRepeated) continue;
                    // Into the first operand.
                    combineFloatsToHalf(operation, inPlace.data(), false, b.data(), bRepeated, inPlace.data(), length, road);
                    expectSameBits(inPlace, expected);
                }
        }
}

}  // namespace
}  // namespace coreml::mlprogram
