#pragma once
// The text option chooser's model, tiny but with the real interface (ios17):
//   "context_ids" int32 [1, 224], "option_ids" int32 [1, 32, 96], "option_mask" int32 [1, 32]
//   -> "logits" float32 [1, 32]: for a given option (mask 1) the number of its byte positions
//      that hold a byte (not 0) equal to the context's at the same position; −10000 for an
//      unused slot;
//      "probabilities" float32 [1, 32]: their softmax, so exactly 0 on unused slots.
// Variants for the chooser's checks: a fourth input, another option width, mass leaked onto the
// last slot, a NaN logit on the last slot.
#include <filesystem>

namespace mlbundle {

struct DorvexFormsBundle {
    bool packaged = false;                // a ".mlpackage" instead of a compiled bundle
    bool extraInput = false;              // also "temperature" float32 [1], read by nothing
    std::int64_t optionBytes = 96;        // the last dimension of "option_ids"
    double leakedMass = 0;                // added to slot 31's probability
    bool nanLogit = false;                // slot 31's logit is NaN
};

// Writes the model as `path` (a folder "<name>.mlmodelc" or "<name>.mlpackage").
void writeDorvexFormsBundle(const std::filesystem::path& path, const DorvexFormsBundle& variant = {});

}  // namespace mlbundle
