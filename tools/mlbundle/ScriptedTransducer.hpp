#pragma once
// The two halves of the scripted RNN-T sets' transducer (the end-of-utterance and the Nemotron
// sets), whose decisions follow the tones of their scripts:
// - the prediction network turns the fed token into a one-hot vector of its word slot (zero for
//   the ids after the words: the end token, the blank), added to the LSTM state
//   (h_out = tanh(h_in + vector), c_out = c_in + vector);
// - the joint takes each slot's loudness from the encoder frame's first channels, less a penalty
//   for the slot just fed, so a word held over several frames is emitted once.
#include "tools/mlbundle/BundleBuilder.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace mlbundle {

struct ScriptedPredictor {
    std::string token, h, c;       // the program's inputs: [1, 1] int32, and the state
    std::vector<double> fedIds;    // every id told apart: the word ids first, then the others
    std::int64_t wordSlots = 0;    // the first wordSlots ids get their one-hot slot
    std::int64_t hidden = 0;
    Shape stateShape;              // of h and c, [layers, 1, hidden]
};

struct PredictorValues {
    std::string vector, hOut, cOut;  // vector: [1, hidden, 1], named `vectorName`
};
PredictorValues addScriptedPredictor(BundleBuilder& b, const ScriptedPredictor& predictor,
                                     const std::string& vectorName);

// The held-back loudness of the first `slots` channels of an encoder frame ([1, encoderWidth, 1])
// against the prediction vector ([1, hidden, 1]): [1, slots] float.
std::string addSlotLogits(BundleBuilder& b, const std::string& encoderStep, std::int64_t encoderWidth,
                          const std::string& decoderStep, std::int64_t hidden, std::int64_t slots, double penalty);

}  // namespace mlbundle
