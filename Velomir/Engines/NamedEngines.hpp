#pragma once
// A factory's table of engines by name: each name with the function that makes its engine of
// kind Face over the factory's Config. The names in the table's order, and the engine of a name
// or UnknownEngineError naming the kind and every name.
#include "Velomir/Engines/UnknownEngineError.hpp"

#include <array>
#include <cstddef>
#include <memory>
#include <span>
#include <string_view>

namespace velomir {

template <typename Face, typename Config, std::size_t N>
class NamedEngines {
public:
    struct Entry {
        std::string_view name;
        std::unique_ptr<Face> (*make)(const Config&);
    };

    constexpr NamedEngines(std::string_view kind, std::array<Entry, N> entries) : kind_(kind), entries_(entries) {
        for (std::size_t i = 0; i < N; ++i) names_[i] = entries_[i].name;
    }

    std::span<const std::string_view> names() const { return names_; }

    std::unique_ptr<Face> make(std::string_view name, const Config& config) const {
        for (const auto& entry : entries_)
            if (entry.name == name) return entry.make(config);
        throw UnknownEngineError(kind_, name, names_);
    }

private:
    std::string_view kind_;
    std::array<Entry, N> entries_;
    std::array<std::string_view, N> names_{};
};

}  // namespace velomir
