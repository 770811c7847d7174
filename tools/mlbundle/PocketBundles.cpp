/*
 * Builds a miniature speech pack whose programs compute simple formulas, so results can be worked
 * out by hand. A conditioning or step row fills one cache slot; column 1023 marks text and column
 * 1022 marks steps, and summing layer 0's keys over the slots yields both counts, the latent
 * output and the end signal. Each model writer makes a Program, declares inputs, adds ops through
 * its net or builder and writes the bundle last. prefillRows, stepRow and endOfSpeech serve both
 * the models that pass caches in and out and the stateful one, so a change there alters both.
 */
#include "tools/mlbundle/PocketBundles.hpp"

#include "tools/mlbundle/BundleBuilder.hpp"
#include "tools/mlbundle/NetworkBundles.hpp"
#include "tools/mlbundle/NetworkWriter.hpp"
#include "tools/mlbundle/Safetensors.hpp"
#include "tools/mlbundle/SentencePieceModel.hpp"

#include <cmath>
#include <functional>
#include <numbers>

namespace mlbundle {

namespace fs = std::filesystem;

namespace {

// A row of width 1024 is reshaped to the caches' last two axes, so width has to equal 16 × 64. One
// prefill takes up to window rows, and a cache has capacity slots.
constexpr std::int64_t capacity = 512, width = 1024, window = 256, frameSamples = 1920, latent = 32;
const Shape cacheShape{2, 1, capacity, 16, 64};
// One flag per slot; the axes of length 1 broadcast it over keys and values and over a row's 16 ×
// 64 numbers.
const Shape slotMaskShape{1, 1, capacity, 1, 1};

// A bundle of float32 computations: NetworkWriter over a builder in the real bundles' form.
struct Program {
    // net is made from builder and description, and members are initialized in order of
    // declaration, so both have to stay above it.
    BundleBuilder builder{"main", "ios17"};
    NetworkDescription description{.kind = "pocket", .computeType = DataType::float32, .settings = {}};
    NetworkWriter net{builder, description};
};

// Layer 0 gives new_cache_1, layer 5 gives new_cache_11.
std::string cacheOutputName(int layer) {
    return "new_cache_" + std::to_string(2 * layer + 1) + "_internal_tensor_assign_2";
}
// Layers 0, 1 and 5 give var_100, var_107 and var_135.
std::string positionOutputName(int layer) { return "var_" + std::to_string(100 + 7 * layer); }

std::vector<double> slotNumbers() {
    std::vector<double> slots(capacity);
    for (std::int64_t p = 0; p < capacity; ++p) slots[static_cast<std::size_t>(p)] = static_cast<double>(p);
    return slots;
}

struct CacheInputs {
    std::vector<Value> caches, positions;
};

CacheInputs cacheInputs(NetworkWriter& net, int layers) {
    CacheInputs inputs;
    // Inputs alternate: cache0, position0, cache1 and so on. The counter's shape [1] lets it
    // broadcast against the 512 slot numbers in prefillRows.
    for (int i = 0; i < layers; ++i) {
        inputs.caches.push_back(net.input("cache" + std::to_string(i), cacheShape));
        inputs.positions.push_back(net.input("position" + std::to_string(i), {1}));
    }
    return inputs;
}

// How a model changes one cache array: given the old array's value and the new one's name.
using CacheWrite = std::function<std::string(const std::string& old, const std::string& name)>;

// Each layer's cache written by `write`, and its counter moved by `advance`.
void writeCacheOutputs(NetworkWriter& net, const CacheInputs& inputs, const CacheWrite& write, const Value& advance) {
    // One `write` serves all layers, so they take the same rows at the same slots, while each
    // counter moves on from its own value. The Value is put together from the returned name, so
    // `write` has to yield a float32 array of cacheShape.
    for (std::size_t i = 0; i < inputs.caches.size(); ++i) {
        const int layer = static_cast<int>(i);
        net.output(Value{write(inputs.caches[i].name, cacheOutputName(layer)), cacheShape, DataType::float32});
        net.output(net.binary("add", inputs.positions[i], advance, positionOutputName(layer)));
    }
}

// The old array with the masked slots taken from `rows` (both broadcast): old × (1 − m) +
// rows × m for a 0/1 mask m, which the interpreter computes faster than a select.
CacheWrite maskedWrite(NetworkWriter& net, const Value& mask, const Value& rows, const Shape& shape,
                       const std::string& prefix) {
    // The mask is cast to the rows' type, which keeps the products in float32 for the caches and
    // in half floats for the states. These three values are computed once and shared by the arrays
    // written.
    const Value taken = net.cast(mask, rows.type, prefix + "taken");
    const Value kept = net.op("sub", {{"x", net.builder().real(prefix + "one", 1, rows.type)}, {"y", taken.name}},
                              prefix + "kept", taken.shape, rows.type);
    const Value newRows = net.binary("mul", rows, taken, prefix + "new_rows");
    // The returned function holds net by reference, so it may run only while its Program lives.
    // With m = 1 a slot becomes old × 0 + row × 1, with m = 0 old × 1 + row × 0.
    return [&net, kept, newRows, shape](const std::string& old, const std::string& name) {
        const Value oldKept = net.binary("mul", {old, shape, newRows.type}, kept, name + "_kept");
        return net.op("add", {{"x", oldKept.name}, {"y", newRows.name}}, name, shape, newRows.type).name;
    };
}

// The old array with `update` (one slot along `axis`) written at the slot of `position`: a
// copy and one row, where a mask would touch every element.
CacheWrite slotWrite(Program& p, const Value& position, const Value& update, std::size_t axis, const Shape& shape,
                     DataType type, const std::string& prefix) {
    auto& net = p.net;
    auto& b = p.builder;
    // axis has to lie inside the update's rank, or the unsigned size of trail wraps around. For an
    // update of [2, 1, 1, 16, 64] and axis 2, lead and trail are two zeros each.
    const std::vector<double> lead(axis, 0.0), trail(update.shape.size() - axis - 1, 0.0);
    const Value slot = net.cast(position, DataType::int32, prefix + "slot");
    // At position 7 this is [0, 0, 7, 0, 0] for a cache and [0, 7, 0, 0] for a state.
    const Value begin = net.op("concat", {{"values", std::vector<std::string>{
                                                         b.constant(prefix + "lead", DataType::int32, {static_cast<std::int64_t>(lead.size())}, lead),
                                                         slot.name,
                                                         b.constant(prefix + "trail", DataType::int32, {static_cast<std::int64_t>(trail.size())}, trail)}},
                                          {"axis", b.integer(prefix + "begin_axis", 0)},
                                          {"interleave", b.flag(prefix + "begin_interleave", false)}},
                               prefix + "begin", {static_cast<std::int64_t>(update.shape.size())}, DataType::int32);
    const std::vector<double> extent(update.shape.begin(), update.shape.end());
    // The end is exclusive: begin plus the update's shape, so position 7 gives [2, 1, 8, 16, 64]
    // for a cache. The position has to be below 512 for the slice to lie inside the array.
    const Value end = net.op("add", {{"x", begin.name}, {"y", b.constant(prefix + "extent", DataType::int32,
                                                                           {static_cast<std::int64_t>(extent.size())}, extent)}},
                             prefix + "end", begin.shape, DataType::int32);
    return [&b, update, begin, end, shape, type](const std::string& old, const std::string& name) {
        return b.op("slice_update", {{"x", old}, {"update", update.name}, {"begin", begin.name}, {"end", end.name}},
                    {name, type, shape});
    };
}

struct SlotRows {
    Value mask;  // [512] bool: the slots written
    Value rows;  // [512, 1024]: what they take
};

// Slot s takes conditioning row s − position when that lies in [0, valid_len).
SlotRows prefillRows(Program& p, const Value& conditioning, const Value& validLength, const Value& position,
                     const std::string& prefix) {
    auto& net = p.net;
    // Subtracting the position turns slot numbers into row numbers. With position 4 and valid_len
    // 3, slots 3 .. 7 get rows −1 .. 3, and rows 0, 1 and 2 are written to slots 4, 5 and 6.
    const Value slots = net.weight(prefix + "slots", {capacity}, slotNumbers());
    const Value row = net.binary("sub", slots, position, prefix + "row_of_slot");
    const Value started = net.op("greater_equal", {{"x", row.name}, {"y", net.real(prefix + "zero", 0)}},
                                 prefix + "started", {capacity}, DataType::boolean);
    const Value within = net.op("less", {{"x", row.name}, {"y", validLength.name}}, prefix + "within", {capacity},
                                DataType::boolean);
    const Value written = net.op("logical_and", {{"x", started.name}, {"y", within.name}}, prefix + "written",
                                 {capacity}, DataType::boolean);
    // gather runs for all 512 slots, also those the mask drops, so row numbers are first brought
    // into 0 .. 255. In the example slot 0 would ask for row −4; it reads row 0, and the mask
    // discards it.
    const Value clipped = net.op("clip", {{"x", row.name}, {"alpha", net.real(prefix + "first_row", 0)},
                                          {"beta", net.real(prefix + "last_row", window - 1)}},
                                 prefix + "clipped_row", {capacity});
    const Value index = net.cast(clipped, DataType::int32, prefix + "row_index");
    const Value table = net.reshape(conditioning, {window, width}, prefix + "rows");
    const Value gathered = net.op("gather", {{"x", table.name}, {"indices", index.name},
                                             {"axis", p.builder.integer(prefix + "row_axis", 0)}},
                                  prefix + "slot_rows", {capacity, width});
    return {written, gathered};
}

// The row a step writes: the latent (NaN values read as `start`), zeros, 1 at the step column.
Value stepRow(Program& p, const Value& sequence, const Value& start, const std::string& prefix) {
    auto& net = p.net;
    // NaN is not equal to itself, so this is false just for NaN. The choice is made per element: a
    // latent with one NaN keeps its 31 other values.
    const Value isNumber = net.op("equal", {{"x", sequence.name}, {"y", sequence.name}}, prefix + "is_number",
                                  {1, 1, latent}, DataType::boolean);
    const Value latentIn = net.op("select", {{"cond", isNumber.name}, {"a", sequence.name}, {"b", start.name}},
                                  prefix + "latent_in", {1, 1, latent});
    // The tail starts at column 32, so step column 1022 is index 990 of its 992 values. The last
    // one, the text column, stays 0, which keeps a step from being counted as text.
    std::vector<double> tail(static_cast<std::size_t>(width - latent), 0.0);
    tail[static_cast<std::size_t>(kPocketStepColumn - latent)] = 1.0;
    const Value marker = net.weight(prefix + "step_marker", {1, 1, width - latent}, tail);
    return net.op("concat", {{"values", std::vector<std::string>{latentIn.name, marker.name}},
                             {"axis", p.builder.integer(prefix + "concat_axis", 2)},
                             {"interleave", p.builder.flag(prefix + "interleave", false)}},
                  prefix + "step_row", {1, 1, width});
}

// −3 once the summed step column reaches the summed text column of `sums` (rows of 1024 on the
// last axis), else −5.
Value endOfSpeech(Program& p, const Value& sums, const std::string& name) {
    auto& net = p.net;
    // Cuts out one column and keeps the rank: [1, 1, 1024] gives [1, 1, 1], and [1, 1024] gives
    // [1, 1].
    const auto column = [&](std::int64_t index, const std::string& what) {
        std::vector<std::int64_t> begin(sums.shape.size(), 0), end(sums.shape.begin(), sums.shape.end());
        begin.back() = index;
        end.back() = index + 1;
        return net.sliceByIndex(sums, begin, end, name + "_" + what);
    };
    // A row of the text embedding table adds 1 to the text column, a step adds 1 to the step
    // column. The rows of the voice file hold one value across all columns, so they add the same
    // to both and cancel here.
    const Value ahead = net.binary("sub", column(kPocketStepColumn, "steps"), column(kPocketTextColumn, "texts"),
                                   name + "_ahead");
    Shape one = sums.shape;
    one.back() = 1;
    // The counts differ by whole numbers, so a threshold of −0.5 leaves room for rounding in the
    // sums. With 3 texts, 2 steps give −1 and thus 0 × 2 − 5 = −5; a third step gives 0 and thus 1
    // × 2 − 5 = −3.
    const Value done = net.op("greater", {{"x", ahead.name}, {"y", net.real(name + "_half_step", -0.5)}}, name + "_done",
                              one, DataType::boolean);
    const Value raised = net.withScalar("mul", net.cast(done, DataType::float32, name + "_done_value"), 2, name + "_raise");
    return net.withScalar("sub", raised, 5, name);
}

void writeCondPrefill(const fs::path& bundle, const PocketBundles& layout) {
    Program p;
    auto& net = p.net;
    const Value conditioning = net.input("conditioning", {1, window, width});
    const Value validLength = net.input("valid_len", {1});
    const CacheInputs inputs = cacheInputs(net, layout.layers);
    // Layer 0's counter places the rows for all layers, so the counters are expected to agree.
    const SlotRows written = prefillRows(p, conditioning, validLength, inputs.positions.front(), "");
    // The rows become [1, 1, 512, 16, 64], and broadcasting fills the leading 2, so keys and
    // values get equal rows.
    writeCacheOutputs(net, inputs,
                      maskedWrite(net, net.reshape(written.mask, slotMaskShape, "slot_mask"),
                                  net.reshape(written.rows, {1, 1, capacity, 16, 64}, "slot_rows_5d"), cacheShape, ""),
                      validLength);
    p.builder.write(bundle);
}

void writeFlowLMStep(const fs::path& bundle, const PocketBundles& layout) {
    Program p;
    auto& net = p.net;
    const Value sequence = net.input("sequence", {1, 1, latent});
    const Value bos = net.input("bos_emb", {latent});
    const CacheInputs inputs = cacheInputs(net, layout.layers);
    // The start marker is a latent of NaN: the BOS embedding stands in for it.
    const Value row = stepRow(p, sequence, net.reshape(bos, {1, 1, latent}, "bos_latent"), "");
    // The same row as key and value.
    const Value update = net.op("tile", {{"x", net.reshape(row, {1, 1, 1, 16, 64}, "step_row_5d").name},
                                         {"reps", p.builder.integers("kv_reps", {2, 1, 1, 1, 1})}},
                                "step_update", {2, 1, 1, 16, 64});
    const Value one = net.weight("one_step", {1}, std::vector<double>{1.0});
    writeCacheOutputs(net, inputs,
                      slotWrite(p, inputs.positions.front(), update, 2, cacheShape, DataType::float32, ""), one);

    // Reads the new cache by its output name, so writeCacheOutputs has to come first; the sum then
    // includes this step's row. Index 0 on the first axis holds the keys.
    const Value keys = net.sliceByIndex({cacheOutputName(0), cacheShape, DataType::float32}, {0, 0, 0, 0, 0},
                                        {1, 1, capacity, 16, 64}, "layer0_keys");
    // The sum runs over all 512 slots and ignores the counter, so slots not yet filled have to
    // hold zeros for the formulas to come out.
    const Value summed = net.op("reduce_sum", {{"x", keys.name}, {"axes", p.builder.integers("position_axis", {2})},
                                               {"keep_dims", p.builder.flag("keep", false)}},
                                "key_sums", {1, 1, 16, 64});
    const Value hidden = net.reshape(summed, {1, 1, width}, "hidden_out");
    net.output(hidden);
    net.output(endOfSpeech(p, hidden, "eos_out"));
    p.builder.write(bundle);
}

void writeFlowDecoder(const fs::path& bundle) {
    Program p;
    auto& net = p.net;
    const Value hidden = net.input("transformer_out", {1, width});
    const Value noise = net.input("latent_init", {1, latent});
    // stepRow puts the latent in columns 0 .. 31, so this is the sum of the latents fed so far
    // plus what text and voice rows hold there.
    const Value head = net.sliceByIndex(hidden, {0, 0}, {1, latent}, "head");
    net.output(net.binary("add", head, noise, "latent_final"));
    p.builder.write(bundle);
}

// The stateful flow LM: both functions keep every layer's keys and values in the states
// "k_cache<i>" and "v_cache<i>" ([1, 512, 16, 64] half floats) and write rows at "position".
void writePocketState(const fs::path& bundle, const PocketBundles& layout) {
    Program p{BundleBuilder{"prefill", "ios18"}};
    auto& b = p.builder;
    auto& net = p.net;
    // Keys and values are separate states here, so the leading 2 is gone and the slot axis is 1
    // instead of 2.
    const Shape stateShape{1, capacity, 16, 64};
    const Shape stateMask{1, capacity, 1, 1};
    // Called once in each function: both declare the same names, which is how generate sees what
    // prefill stored.
    const auto declareStates = [&] {
        for (int i = 0; i < layout.layers; ++i)
            for (const char* kind : {"k_cache", "v_cache"}) b.state(kind + std::to_string(i), DataType::float16, stateShape);
    };
    // Every state changed by `write`; layer 0's new keys.
    const auto writeStates = [&](const CacheWrite& write, const std::string& prefix) {
        // Layer 0's k_cache comes first in the loops, so the first name stored is the one to keep.
        // generate sums these keys; prefill ignores them.
        std::string firstKeys;
        for (int i = 0; i < layout.layers; ++i)
            for (const char* kind : {"k_cache", "v_cache"}) {
                // Prefix and state name together give names such as p_k_cache0_old, distinct for
                // each state and function.
                const std::string state = kind + std::to_string(i), stem = prefix + state;
                const auto old = b.op("read_state", {{"input", state}}, {stem + "_old", DataType::float16, stateShape});
                // `write` only yields a new array; the state itself changes at writeState.
                const auto updated = write(old, stem + "_new");
                const auto stored = b.writeState(state, updated, stem + "_stored");
                if (firstKeys.empty()) firstKeys = stored;
            }
        return Value{firstKeys, stateShape, DataType::float16};
    };

    declareStates();
    const Value conditioning = net.input("conditioning", {1, window, width});
    const Value validLength = net.input("valid_len", {1});
    const Value position = net.input("position", {1});
    const SlotRows written = prefillRows(p, conditioning, validLength, position, "p_");
    // The states are half floats, so the rows are cast before the write, and maskedWrite takes its
    // mask's type from them.
    const Value halves = net.cast(net.reshape(written.rows, stateShape, "p_slot_rows_4d"), DataType::float16,
                                  "p_slot_halves");
    writeStates(maskedWrite(net, net.reshape(written.mask, stateMask, "p_slot_mask"), halves, stateShape, "p_"), "p_");
    // No counter is kept in the states: the caller holds the position. generate returns none, so
    // the caller has to add 1 after each step.
    net.output(net.binary("add", position, validLength, "new_position"));

    // What follows belongs to the second function. It has its own inputs, so "position" is
    // declared again; just the states carry over from prefill.
    b.addFunction("generate");
    declareStates();
    const Value sequence = net.input("sequence", {1, 1, latent});
    const Value noise = net.input("latent_init", {1, latent});
    const Value at = net.input("position", {1});
    // There is no "bos_emb" input here, so a start latent of NaN becomes zeros.
    const Value zeros = net.weight("g_zero_latent", {1, 1, latent}, std::vector<double>(latent, 0.0));
    const Value row = stepRow(p, sequence, zeros, "g_");
    const Value stepHalves = net.cast(net.reshape(row, {1, 1, 16, 64}, "g_step_row_4d"), DataType::float16,
                                      "g_step_halves");
    const Value keys = writeStates(slotWrite(p, at, stepHalves, 1, stateShape, DataType::float16, "g_"), "g_");
    // The keys go back to float32 before summing, the type the noise and endOfSpeech work in.
    const Value summed = net.op("reduce_sum", {{"x", net.cast(keys, DataType::float32, "g_keys").name},
                                               {"axes", b.integers("g_position_axis", {1})},
                                               {"keep_dims", b.flag("g_keep", false)}},
                                "g_key_sums", {1, 16, 64});
    const Value hidden = net.reshape(summed, {1, width}, "g_hidden");
    net.output(net.binary("add", net.sliceByIndex(hidden, {0, 0}, {1, latent}, "g_head"), noise, "latent_final"));
    // endOfSpeech gives [1, 1] for this hidden row, hence the reshape. The value is −3 or −5, not
    // a 0/1 flag.
    net.output(net.reshape(endOfSpeech(p, hidden, "g_eos"), {1}, "is_eos"));
    b.write(bundle);
}

// Radians per sample at 24000 samples a second: 440 Hz gives about 0.1152.
double toneStep(const PocketBundles& layout) { return 2 * std::numbers::pi * layout.toneHz / 24000; }

void writeMimiDecoder(const fs::path& bundle, const PocketBundles& layout) {
    Program p;
    auto& net = p.net;
    const Value latentIn = net.input("latent", {1, latent});
    const Value phase = net.input("attn0_offset", {1});
    net.input("conv0_prev", {1, latent});
    // The angles of one frame counted from phase 0; the input phase [1] broadcasts over all 1920
    // when added.
    std::vector<double> angles(frameSamples);
    for (std::int64_t n = 0; n < frameSamples; ++n)
        angles[static_cast<std::size_t>(n)] = static_cast<double>(n) * toneStep(layout);
    const Value sampleAngles = net.weight("sample_angles", {1, 1, frameSamples}, angles);
    const Value wave = net.unary("sin", net.binary("add", sampleAngles, phase, "angles"), "wave");
    net.output(net.withScalar("mul", wave, 0.25, "var_1920"));
    // The phase at which the next frame has to start for the tone to go on without a jump. At 440
    // Hz a frame is 35.2 turns, so 0.5 becomes about 1.7566 after the mod, which also keeps the
    // phase small enough for float32 to stay precise.
    const Value advanced = net.withScalar("add", phase, static_cast<double>(frameSamples) * toneStep(layout), "advanced");
    net.output(net.withScalar("mod", advanced, 2 * std::numbers::pi, "var_2001"));
    net.output(net.unary("identity", latentIn, "var_2002"));
    p.builder.write(bundle);
}

void writeMimiEncoder(const fs::path& bundle) {
    Program p;
    auto& net = p.net;
    // 125 frames of 1920 samples, 10 s at 24000 a second.
    const Value audio = net.input("audio", {1, 1, 125 * frameSamples});
    const Value frames = net.reshape(audio, {1, 125, frameSamples}, "frames");
    // Row f, column c is sample 1920 f + c, so frame 2, column 3 is sample 3843; samples 1024 ..
    // 1919 of a frame are dropped.
    net.output(net.sliceByIndex(frames, {0, 0, 0}, {1, 125, width}, "conditioning"));
    p.builder.write(bundle);
}

// Raw float32 values with no count or shape in front: 32 values are 128 bytes, and a reader has to
// know the shape.
void writeFloats(const fs::path& file, const std::vector<float>& values) {
    const std::string bytes = littleEndianBytes(values);
    writeFile(file, bytes.data(), bytes.size());
}

void writeConstants(const fs::path& folder, const PocketBundles& layout) {
    fs::create_directories(folder / "mimi_init_state");
    // The loop below goes on where the special pieces end, so pocketPieces() has to begin with the
    // same ones for the ids to match. size() counts bytes and "▁" alone takes 3, so just "▁hello"
    // and "▁world" pass 4 and score −2; "▁hello" spelled in single pieces would add up to −30.
    std::vector<SentencePieceEntry> pieces = specialPieces();
    const auto names = pocketPieces();
    // Whole words score above their letters, so "hello" is one piece.
    for (std::size_t k = pieces.size(); k < names.size(); ++k)
        pieces.push_back({names[k], names[k].size() > 4 ? -2.0f : -5.0f});
    writeTextFile(folder / "tokenizer.model", sentencePieceModel(pieces));
    // Row k belongs to piece id k, so id 3 holds 0.004 in columns 0 .. 1021. The 1 in the text
    // column is what endOfSpeech counts.
    std::vector<float> table;
    for (std::size_t k = 0; k < pieces.size(); ++k)
        for (std::int64_t j = 0; j < width; ++j)
            table.push_back(j == kPocketTextColumn ? 1.0f
                            : j == kPocketStepColumn ? 0.0f
                                                     : static_cast<float>(k + 1) / 1000);
    writeFloats(folder / "text_embed_table.bin", table);
    writeFloats(folder / "bos_emb.bin", std::vector<float>(latent, 0.5f));
    // Both marker columns are zeroed, so this row counts as neither a text nor a step.
    std::vector<float> bosBeforeVoice(width, 0.25f);
    bosBeforeVoice[kPocketStepColumn] = bosBeforeVoice[kPocketTextColumn] = 0;
    writeFloats(folder / "bos_before_voice.bin", bosBeforeVoice);
    // Each layer's offset equals the cache length, so the voice fills slots 0 .. voiceLength - 1
    // and the next row belongs at slot voiceLength.
    const std::string voice = pocketVoiceFile(std::vector<std::int64_t>(static_cast<std::size_t>(layout.layers),
                                                                         layout.voiceLength),
                                              layout.voiceLength);
    writeTextFile(folder / "azelma.safetensors", voice);
    writeFloats(folder / "mimi_init_state" / "attn0_offset.bin", {layout.initialPhase});
}

}  // namespace

// The index is the token id: "▁hello" is 3, "a" is 8 and "z" is 33. Inserting a piece shifts the
// ids after it and the rows of the embedding table with them.
std::vector<std::string> pocketPieces() {
    std::vector<std::string> pieces{"<unk>", "<s>", "</s>", "\u2581hello", "\u2581world", "\u2581", ".", ","};
    for (char letter = 'a'; letter <= 'z'; ++letter) pieces.emplace_back(1, letter);
    return pieces;
}

void writePocketBundles(const fs::path& repositoryFolder, const PocketBundles& layout) {
    const fs::path pack = repositoryFolder / "v2.1" / "english";
    writeCondPrefill(pack / "cond_prefill.mlmodelc", layout);
    writeFlowLMStep(pack / "flowlm_step.mlmodelc", layout);
    writeFlowDecoder(pack / "flow_decoder_fused.mlmodelc");
    writeMimiDecoder(pack / "mimi_decoder.mlmodelc", layout);
    writeConstants(pack / "constants_bin", layout);
    writePocketState(pack / "pocket_state.mlmodelc", layout);
    writeMimiEncoder(repositoryFolder / "mimi_encoderv2.mlmodelc");

    // What a pack download leaves out: the other precision, the cloning encoder, the old
    // constants folder, model sources and stray files.
    writeFlowDecoder(pack / "flowlm_stepv2.mlmodelc");
    writeMimiEncoder(pack / "mimi_encoderv3.mlmodelc");
    fs::create_directories(pack / "constants");
    writeFloats(pack / "constants" / "bos_emb.bin", std::vector<float>(latent, 0.5f));
    fs::create_directories(pack / "model.mlpackage" / "Data");
    // This file and the next two hold a few bytes of text each; "RIFF" is just the tag that opens
    // a WAV file, so verify.wav cannot be decoded.
    writeTextFile(pack / "model.mlpackage" / "Data" / "model.mlmodel", "source");
    writeTextFile(pack / ".DS_Store", "finder");
    writeTextFile(pack / "verify.wav", "RIFF");
}

std::vector<float> pocketToneFrame(const PocketBundles& layout, int frame) {
    const double step = toneStep(layout);
    // Works the phase out from the frame number in double, where the decoder carries a float32
    // phase from frame to frame, so the two can differ by rounding. With the defaults frame 1
    // starts at about 1.7566.
    const double phase = std::fmod(layout.initialPhase + frame * static_cast<double>(frameSamples) * step,
                                   2 * std::numbers::pi);
    std::vector<float> samples(frameSamples);
    for (std::int64_t n = 0; n < frameSamples; ++n)
        samples[static_cast<std::size_t>(n)] = static_cast<float>(0.25 * std::sin(phase + static_cast<double>(n) * step));
    return samples;
}

}  // namespace mlbundle
