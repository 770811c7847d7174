/*
 * Writes a model graph that scores each of 32 options by counting the bytes it shares with the
 * start of the context, then turns the scores into probabilities. Bytes are compared as integers,
 * the matches become floats and are summed, and the mask pushes unused slots far down before the
 * softmax. The variant's switches add steps around the softmax or change the interface, and the
 * last one selects which writer receives the finished builder.
 */
#include "tools/mlbundle/DorvexFormsBundles.hpp"

#include "tools/mlbundle/BundleBuilder.hpp"
#include "tools/mlbundle/PackageWriter.hpp"

#include <limits>
#include <vector>

namespace mlbundle {

void writeDorvexFormsBundle(const std::filesystem::path& path, const DorvexFormsBundle& variant) {
    constexpr std::int64_t kContext = 224, kSlots = 32;
    constexpr double kUnusedLogit = -10000;
    const std::int64_t width = variant.optionBytes;
    BundleBuilder b("main", "ios17");
    auto context = b.input("context_ids", DataType::int32, {1, kContext});
    auto options = b.input("option_ids", DataType::int32, {1, kSlots, width});
    auto mask = b.input("option_mask", DataType::int32, {1, kSlots});
    // The returned handle is dropped, so the input belongs to the interface but feeds no
    // operation.
    if (variant.extraInput) b.input("temperature", DataType::float32, {1});

    // Only the first `width` ids of the context take part, because they are compared position by
    // position with an option of that width.
    auto head = b.op("slice_by_index", {{"x", context}, {"begin", b.integers("head_begin", {0, 0})},
                                        {"end", b.integers("head_end", {1, width})}},
                     {"context_head", DataType::int32, {1, width}});
    // The extra axis of size 1 lets one context row broadcast against all 32 slots.
    auto row = b.op("reshape", {{"x", head}, {"shape", b.integers("row_shape", {1, 1, width})}},
                    {"context_row", DataType::int32, {1, 1, width}});
    auto same = b.op("equal", {{"x", options}, {"y", row}}, {"same_byte", DataType::boolean, {1, kSlots, width}});
    // Without this test, a 0 in an option would count as a match wherever the context also holds
    // 0.
    auto held = b.op("not_equal", {{"x", options}, {"y", b.integer("empty_byte", 0)}},
                     {"held_byte", DataType::boolean, {1, kSlots, width}});
    auto matching = b.op("logical_and", {{"x", same}, {"y", held}}, {"matching", DataType::boolean, {1, kSlots, width}});
    auto counted = b.op("cast", {{"x", matching}, {"dtype", b.text("matching_fp32", "fp32")}},
                        {"matching_value", DataType::float32, {1, kSlots, width}});
    auto matches = b.op("reduce_sum", {{"x", counted}, {"axes", b.integers("byte_axis", {2})},
                                       {"keep_dims", b.flag("byte_keep", false)}},
                        {"matches", DataType::float32, {1, kSlots}});
    auto given = b.op("cast", {{"x", mask}, {"dtype", b.text("mask_fp32", "fp32")}}, {"given", DataType::float32, {1, kSlots}});
    auto liveMatches = b.op("mul", {{"x", matches}, {"y", given}}, {"live_matches", DataType::float32, {1, kSlots}});
    // Gives 0 for a given slot and -1 for an unused one, which the next product turns into 0 or
    // -10000. A given slot with 5 matches scores 5 + 0; an unused one scores 0 - 10000, because
    // its matches were already multiplied by 0.
    auto unused = b.op("sub", {{"x", given}, {"y", b.real("one", 1)}}, {"unused", DataType::float32, {1, kSlots}});
    auto offset = b.op("mul", {{"x", unused}, {"y", b.real("unused_logit", -kUnusedLogit)}},
                       {"unused_offset", DataType::float32, {1, kSlots}});
    // Makes a row that is zero except in slot 31, so adding it leaves the other slots as they
    // were.
    const auto lastSlot = [&](const std::string& name, double value) {
        std::vector<float> values(kSlots, 0.0f);
        values.back() = float(value);
        return b.weight(name, DataType::float32, {1, kSlots}, values);
    };
    // The outputs must be called "logits" and "probabilities" in every variant, so when another
    // step follows, the earlier result takes a different name.
    const std::string logitsName = variant.nanLogit ? "clean_logits" : "logits";
    auto logits = b.op("add", {{"x", liveMatches}, {"y", offset}}, {logitsName, DataType::float32, {1, kSlots}});
    // Added ahead of the softmax, whose shared divisor then spreads the NaN to all the
    // probabilities.
    if (variant.nanLogit)
        logits = b.op("add", {{"x", logits}, {"y", lastSlot("nan_slot", std::numeric_limits<double>::quiet_NaN())}},
                      {"logits", DataType::float32, {1, kSlots}});
    const std::string probabilitiesName = variant.leakedMass != 0 ? "softmax" : "probabilities";
    auto probabilities = b.op("softmax", {{"x", logits}, {"axis", b.integer("slot_axis", -1)}},
                              {probabilitiesName, DataType::float32, {1, kSlots}});
    // Added after the softmax, so the logits stay untouched and the probabilities sum to 1 +
    // leakedMass.
    if (variant.leakedMass != 0)
        probabilities = b.op("add", {{"x", probabilities}, {"y", lastSlot("leaked_mass", variant.leakedMass)}},
                             {"probabilities", DataType::float32, {1, kSlots}});
    b.output(logits);
    b.output(probabilities);
    if (variant.packaged)
        writePackage(b, path);
    else
        b.write(path);
}

}  // namespace mlbundle
