#pragma once
// The speech enhancer's model versions and chunk sizes; together they pick its model file.
#include "Velomir/Foundation/RawValues.hpp"

namespace velomir {

enum class LocalVqeVariant { v13, v12 };

constexpr RawValueTable<LocalVqeVariant, 2> rawValueTable(LocalVqeVariant) {
    return {{{{LocalVqeVariant::v13, "v1.3"}, {LocalVqeVariant::v12, "v1.2"}}}};
}

enum class LocalVqeChunk { realtime16ms, batch256ms };

constexpr RawValueTable<LocalVqeChunk, 2> rawValueTable(LocalVqeChunk) {
    return {{{{LocalVqeChunk::realtime16ms, "16ms"}, {LocalVqeChunk::batch256ms, "256ms"}}}};
}

}  // namespace velomir
