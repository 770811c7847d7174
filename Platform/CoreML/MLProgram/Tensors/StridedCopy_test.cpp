// copyStrided against the element-by-element definition, on views whose shapes leave every kind
// of remainder around the blocks a transposed copy moves whole: sides below, at and past a
// multiple of eight and of the tile, several planes, a base offset, and element bits that no
// float arithmetic may touch (NaN payloads); and on views of whole rows, copied in stretches that
// cut rows.
#include "Platform/CoreML/MLProgram/Tensors/StridedCopy.hpp"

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

// Copies the view of a dense source whose elements are distinct quiet NaNs (a copy through float
// arithmetic would change their payloads) and checks every element against its definition.
void expectCopiedAsDefined(const View& view) {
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
    for (const View& view : views) expectCopiedAsDefined(view);
}

// Views whose rows lie whole in the source are copied in stretches of a fixed number of elements
// that start and end inside rows: larger views than one stretch, rows shorter and longer than one.
TEST(StridedCopy, ViewsOfWholeRowsMatchTheirDefinition) {
    const View views[] = {
        {"the second half of a split, one block of its source", {1, 2048, 188}, {0, 1, 2}, 1024 * 188, {1, 1024, 188}},
        {"short rows cut from longer ones, from inside the source", {1, 300, 256}, {0, 1, 2}, 37, {1, 299, 200}},
        {"heads of a window, each row a head's", {1, 188, 8, 128}, {0, 2, 1, 3}},
        {"one row longer than a stretch", {2, 70001}, {0, 1}, 5, {1, 69990}},
        {"fewer elements than a stretch", {3, 10}, {0, 1}, 2, {2, 7}},
    };
    for (const View& view : views) expectCopiedAsDefined(view);
}

// The parts of a split copied together, each task finding its own part: parts of unequal sizes,
// an empty one among them, each several tasks long or less than one.
TEST(StridedCopy, SeveralViewsCopiedTogetherEachMatchTheirDefinition) {
    const Shape source{3, 300, 100};
    const std::int64_t sizes[] = {130, 0, 1, 169};
    std::vector<std::uint32_t> from(3 * 300 * 100);
    for (std::size_t i = 0; i < from.size(); ++i) from[i] = 0x7fc00000u | std::uint32_t(i + 1);
    const std::vector<std::int64_t> strides{300 * 100, 100, 1};
    std::vector<std::vector<std::uint32_t>> parts;
    std::vector<StridedView> views;
    std::int64_t begin = 0;
    for (const std::int64_t size : sizes) {
        parts.emplace_back(std::size_t(3 * size * 100), 0);
        views.push_back({reinterpret_cast<const char*>(from.data()), reinterpret_cast<char*>(parts.back().data()),
                         {3, size, 100}, strides, begin * 100});
        begin += size;
    }

    copyStridedViews(views);

    begin = 0;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        for (std::int64_t i = 0; i < 3; ++i)
            for (std::int64_t j = 0; j < sizes[p]; ++j)
                for (std::int64_t k = 0; k < 100; ++k)
                    ASSERT_EQ(parts[p][std::size_t((i * sizes[p] + j) * 100 + k)],
                              from[std::size_t(i * strides[0] + (begin + j) * 100 + k)])
                        << "part " << p << " at " << i << ", " << j << ", " << k;
        begin += sizes[p];
    }
}

}  // namespace
}  // namespace coreml::mlprogram
