// copyStrided against the element-by-element definition, on views whose shapes leave every kind
// of remainder around the blocks a transposed copy moves whole: sides below, at and past a
// multiple of eight and of the tile, several planes, a base offset, and element bits that no
// float arithmetic may touch (NaN payloads).
#include "Platform/CoreML/MLProgram/StridedCopy.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace coreml::mlprogram {
namespace {

struct View {
    const char* name;
    Shape source;               // a dense tensor
    std::vector<int> perm;      // the view: its axes in this order
    std::int64_t base = 0;      // the first source element it starts from
    Shape shape = {};           // when given, the view's own (smaller) shape
};

TEST(StridedCopy, TransposedViewsMatchTheirDefinition) {
    const View views[] = {
        {"one square of eight", {8, 8}, {1, 0}},
        {"sides past squares and tiles both ways", {19, 37}, {1, 0}},
        {"a window's channels and frames", {1, 188, 96}, {0, 2, 1}},
        {"planes of whole tiles", {3, 64, 40}, {0, 2, 1}},
        {"sides under eight", {5, 3}, {1, 0}},
        {"a view that starts inside its source", {2, 40, 33}, {0, 2, 1}, 41, {1, 33, 39}},
        {"heads moved in front of frames", {1, 23, 4, 16}, {0, 2, 1, 3}},
        {"every axis reversed", {4, 9, 11}, {2, 1, 0}},
    };
    for (const View& view : views) {
        std::vector<std::int64_t> dense(view.source.size(), 1);
        for (std::size_t k = view.source.size(); k-- > 1;) dense[k - 1] = dense[k] * view.source[k];
        Shape shape;
        std::vector<std::int64_t> strides;
        for (int axis : view.perm) {
            shape.push_back(view.source[std::size_t(axis)]);
            strides.push_back(dense[std::size_t(axis)]);
        }
        if (!view.shape.empty()) shape = view.shape;
        std::size_t sourceCount = 1, count = 1;
        for (auto size : view.source) sourceCount *= std::size_t(size);
        for (auto size : shape) count *= std::size_t(size);
        // Distinct quiet NaNs: a copy through float arithmetic would change their payloads.
        std::vector<std::uint32_t> from(sourceCount), to(count, 0);
        for (std::size_t i = 0; i < sourceCount; ++i) from[i] = 0x7fc00000u | std::uint32_t(i + 1);

        copyStrided(reinterpret_cast<const char*>(from.data()), reinterpret_cast<char*>(to.data()), shape, strides,
                    view.base);

        std::vector<std::int64_t> index(shape.size(), 0);
        for (std::size_t i = 0; i < count; ++i) {
            std::int64_t at = view.base;
            for (std::size_t k = 0; k < shape.size(); ++k) at += index[k] * strides[k];
            ASSERT_EQ(to[i], from[std::size_t(at)]) << view.name << ", element " << i;
            for (std::size_t k = shape.size(); k-- > 0;) {
                if (++index[k] < shape[k]) break;
                index[k] = 0;
            }
        }
    }
}

}  // namespace
}  // namespace coreml::mlprogram
