#pragma once
// The six recurrent tensors the LS-EEND model carries from one prediction to the next, in
// aligned float32 arrays (innermost dimension padded to 16). Move-only: copy() makes the deep
// copy a snapshot needs.
#include "Velomir/Diarization/EndToEnd/LSEEND/LSEENDMetadata.hpp"

#include <array>
#include <memory>

namespace coreml {
class MLMultiArray;
}

namespace velomir {

class LSEENDState {
public:
    using Array = std::shared_ptr<coreml::MLMultiArray>;

    // The zero state; the aligned allocator's errors pass through.
    explicit LSEENDState(const LSEENDMetadata& metadata);
    LSEENDState(LSEENDState&&) noexcept = default;
    LSEENDState& operator=(LSEENDState&&) noexcept = default;
    LSEENDState(const LSEENDState&) = delete;
    LSEENDState& operator=(const LSEENDState&) = delete;

    LSEENDState copy() const;
    void zero();
    void copyValues(LSEENDState& into) const;

    // The model's input names and, with "_new", the outputs bound to the same arrays.
    static constexpr std::array<const char*, 6> inputNames{"enc_kv", "enc_scale", "enc_conv_cache",
                                                           "cnn_window", "dec_kv", "dec_scale"};
    // In the order of inputNames.
    const std::array<Array, 6>& arrays() const noexcept { return arrays_; }

    const Array& encRetKv() const noexcept { return arrays_[0]; }
    const Array& encRetScale() const noexcept { return arrays_[1]; }
    const Array& encConvCache() const noexcept { return arrays_[2]; }
    const Array& cnnWindow() const noexcept { return arrays_[3]; }
    const Array& decRetKv() const noexcept { return arrays_[4]; }
    const Array& decRetScale() const noexcept { return arrays_[5]; }

private:
    LSEENDState() = default;
    std::array<Array, 6> arrays_;
};

}  // namespace velomir
