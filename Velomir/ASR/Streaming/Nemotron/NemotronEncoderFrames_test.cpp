// Encoder frames out of model outputs as the step decoders take them: padded strides and Float16
// sources read as dense Float32, and outputs of another shape refused before anything is written.
#include "Velomir/ASR/Streaming/Nemotron/NemotronEncoderFrames.hpp"

#include "Velomir/Errors/ASRError.hpp"

#include "Platform/CoreML/MLMultiArray.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace velomir::framestest {
namespace {

using coreml::MLMultiArray;
using coreml::MLMultiArrayDataType;

std::vector<float> dense(const MLMultiArray& array) {
    const float* data = array.data<float>();
    return {data, data + array.count()};
}

// [1, rows, columns] whose element (0, r, c) is 10 r + c, rows padded to `rowStride` elements.
template <typename T>
std::shared_ptr<MLMultiArray> padded(std::vector<T>& storage, MLMultiArrayDataType type, std::int64_t rows,
                                     std::int64_t columns, std::int64_t rowStride) {
    storage.assign(std::size_t(rows * rowStride), T(-99));
    for (std::int64_t r = 0; r < rows; ++r)
        for (std::int64_t c = 0; c < columns; ++c) storage[std::size_t(r * rowStride + c)] = T(10 * r + c);
    return MLMultiArray::wrap(storage.data(), {1, rows, columns}, type, {rows * rowStride, rowStride, 1});
}

TEST(NemotronEncoderFrames, ReadsPaddedAndHalfSourcesAsDenseFloats) {
    // "encoded" [1, D = 3, T = 4], channel-major: frame t is column t.
    std::vector<float> encodedStorage;
    const auto encoded = padded(encodedStorage, MLMultiArrayDataType::float32, 3, 4, 6);
    auto step = MLMultiArray::make({1, 3, 1}, MLMultiArrayDataType::float32);
    fillEncoderFrame(*step, *encoded, 3);
    EXPECT_EQ(dense(*step), (std::vector<float>{3, 13, 23}));
    EXPECT_EQ(dense(*makeEncoderFrame(*encoded, 0)), (std::vector<float>{0, 10, 20}));

    // "encoder_proj" [1, T = 2, Dp = 3], time-major, Float16 and Float32 alike.
    std::vector<_Float16> halfStorage;
    std::vector<float> floatStorage;
    const auto half = padded(halfStorage, MLMultiArrayDataType::float16, 2, 3, 5);
    const auto single = padded(floatStorage, MLMultiArrayDataType::float32, 2, 3, 5);
    auto projected = MLMultiArray::make({1, 1, 640}, MLMultiArrayDataType::float32);  // wider than the frame
    for (std::int64_t t = 0; t < 2; ++t) {
        fillProjectedFrame(*projected, *half, t);
        const std::vector<float> expected{float(10 * t), float(10 * t + 1), float(10 * t + 2)};
        EXPECT_EQ(std::vector<float>(projected->data<float>(), projected->data<float>() + 3), expected);
        EXPECT_EQ(dense(*makeProjectedFrame(*single, t)), expected);
        EXPECT_EQ(dense(*makeProjectedFrame(*half, t)), expected);
    }

    // "decoder_out" [1, H = 3, U = 4]: only time step 0.
    EXPECT_EQ(dense(*copyFirstFrame(*encoded, "decoder_out")), (std::vector<float>{0, 10, 20}));
}

TEST(NemotronEncoderFrames, RefusesOutputsOfAnotherShapeBeforeWriting) {
    const auto encoded = MLMultiArray::make({1, 16, 14}, MLMultiArrayDataType::float32);
    EXPECT_NO_THROW(checkEncodedOutput(*encoded, 16));
    EXPECT_THROW(checkEncodedOutput(*encoded, 15), ASRError);
    EXPECT_THROW(checkEncodedOutput(*MLMultiArray::make({16, 14}, MLMultiArrayDataType::float32), 16), ASRError);
    EXPECT_THROW(checkEncodedOutput(*MLMultiArray::make({1, 16, 14}, MLMultiArrayDataType::int32), 16), ASRError);
    const auto projected = MLMultiArray::make({1, 14, 641}, MLMultiArrayDataType::float32);
    try {
        checkProjectedOutput(*projected, 14, 640);
        FAIL() << "a 641-wide projection passed";
    } catch (const ASRError& error) {
        EXPECT_STREQ(error.what(), "ASR processing failed: Model output encoder_proj must be [1, 14, Dp] with Dp from 1 "
                                   "to 640, not [1, 14, 641] float32");
    }
    EXPECT_THROW(checkProjectedOutput(*MLMultiArray::make({1, 13, 640}, MLMultiArrayDataType::float32), 14, 640),
                 ASRError);

    // A frame past the end, or a buffer too small, writes nothing.
    auto step = MLMultiArray::make({1, 16, 1}, MLMultiArrayDataType::float32);
    step->data<float>()[0] = 7;
    EXPECT_THROW(fillEncoderFrame(*step, *encoded, 14), ASRError);
    EXPECT_THROW(fillProjectedFrame(*step, *MLMultiArray::make({1, 14, 17}, MLMultiArrayDataType::float32), 0), ASRError);
    EXPECT_EQ(step->data<float>()[0], 7);
    EXPECT_THROW(copyFirstFrame(*MLMultiArray::make({1, 640, 0}, MLMultiArrayDataType::float32), "decoder_out"),
                 ASRError);
}

}  // namespace
}  // namespace velomir::framestest
