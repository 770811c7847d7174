/*
 * Adds the operations of a scripted prediction network and joint to a model under construction.
 * The predictor looks up the fed token's position in a table of ids and uses it to pick an
 * embedding row, which goes out as a vector and into both states. The joint reads that vector back
 * as the slot to hold down, so both must number the word slots alike. Apart from the vector's, the
 * value names are fixed, so a second call on one builder would repeat them.
 */
#include "tools/mlbundle/ScriptedTransducer.hpp"

namespace mlbundle {

PredictorValues addScriptedPredictor(BundleBuilder& b, const ScriptedPredictor& predictor,
                                     const std::string& vectorName) {
    const auto fed = std::int64_t(predictor.fedIds.size()), H = predictor.hidden;
    const auto& state = predictor.stateShape;
    auto table = b.constant("decoder_token_table", DataType::int32, {fed}, predictor.fedIds);
    // The single token is compared with every id at once, giving a row with one match, and the
    // argmax turns that into its position. A token missing from fedIds would match nothing, which
    // is why the blank and the end token need entries too.
    auto matches = b.op("equal", {{"x", predictor.token}, {"y", table}}, {"decoder_matches", DataType::boolean, {1, fed}});
    auto scores = b.op("cast", {{"x", matches}, {"dtype", b.text("decoder_fp32", "fp32")}},
                       {"decoder_match_scores", DataType::float32, {1, fed}});
    auto slot = b.op("reduce_argmax", {{"x", scores}, {"axis", b.integer("decoder_slot_axis", -1)},
                                       {"keep_dims", b.flag("decoder_keep", true)}},
                     {"decoder_slot", DataType::int32, {1, 1}});
    std::vector<float> rows(std::size_t(fed * H), 0.0f);
    // Sets the diagonal of the first wordSlots rows and leaves the later rows zero. With hidden 4,
    // slot 1 is element 5: row 1, column 1. wordSlots must not exceed hidden or the number of ids,
    // or the ones would land in wrong rows or past the end.
    for (std::int64_t s = 0; s < predictor.wordSlots; ++s) rows[std::size_t(s * H + s)] = 1.0f;
    auto embedding = b.weight("decoder_embedding", DataType::float16, {fed, H}, rows);
    auto row = b.op("gather", {{"x", embedding}, {"indices", slot}, {"axis", b.integer("decoder_gather_axis", 0)}},
                    {"decoder_row", DataType::float32, {1, 1, H}});
    auto vector = b.op("transpose", {{"x", row}, {"perm", b.integers("decoder_perm", {0, 2, 1})}},
                       {vectorName, DataType::float32, {1, H, 1}});
    // The row is [1, 1, hidden] and broadcasts over the state's layers, so each layer gets the
    // same addition.
    auto sum = b.op("add", {{"x", predictor.h}, {"y", row}}, {"decoder_h_sum", DataType::float32, state});
    auto hOut = b.op("tanh", {{"x", sum}}, {"h_out", DataType::float32, state});
    auto cOut = b.op("add", {{"x", predictor.c}, {"y", row}}, {"c_out", DataType::float32, state});
    return {vector, hOut, cOut};
}

std::string addSlotLogits(BundleBuilder& b, const std::string& encoderStep, std::int64_t encoderWidth,
                          const std::string& decoderStep, std::int64_t hidden, std::int64_t slots, double penalty) {
    auto encoderRow = b.op("reshape", {{"x", encoderStep}, {"shape", b.integers("joint_encoder_shape", {1, encoderWidth})}},
                           {"joint_encoder_row", DataType::float32, {1, encoderWidth}});
    auto decoderRow = b.op("reshape", {{"x", decoderStep}, {"shape", b.integers("joint_decoder_shape", {1, hidden})}},
                           {"joint_decoder_row", DataType::float32, {1, hidden}});
    // One pair of bounds cuts both rows, so slots may exceed neither encoderWidth nor hidden.
    auto begin = b.integers("joint_slot_begin", {0, 0});
    auto end = b.integers("joint_slot_end", {1, slots});
    auto loudness = b.op("slice_by_index", {{"x", encoderRow}, {"begin", begin}, {"end", end}},
                         {"joint_loudness", DataType::float32, {1, slots}});
    auto fed = b.op("slice_by_index", {{"x", decoderRow}, {"begin", begin}, {"end", end}},
                    {"joint_fed", DataType::float32, {1, slots}});
    // With loudness 0, 4, 1, slot 1 just fed and a penalty of 6, the logits are 0, -2, 1 and slot
    // 2 wins. After a blank the fed row is zero and the loudness passes unchanged.
    auto heldBack = b.op("mul", {{"x", fed}, {"y", b.real("joint_penalty", penalty)}},
                         {"joint_held_back", DataType::float32, {1, slots}});
    return b.op("sub", {{"x", loudness}, {"y", heldBack}}, {"joint_logits", DataType::float32, {1, slots}});
}

}  // namespace mlbundle
