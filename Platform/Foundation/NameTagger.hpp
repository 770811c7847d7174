#pragma once
// Tells whether the word at a place in a text is a personal, place or organization name (the
// finishing rules keep such a word capitalized). The Linux default tags nothing, since no
// library on the system does this; tests and later backends inject a tagger that knows names.
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace foundation {

enum class NameKind { personalName, placeName, organizationName };

class NameTagger {
public:
    virtual ~NameTagger() = default;
    // The kind of the word that starts at byte `offset` of the UTF-8 `text`, if it is a name.
    virtual std::optional<NameKind> nameAt(std::string_view text, size_t offset) const = 0;
};

class NullNameTagger final : public NameTagger {
public:
    std::optional<NameKind> nameAt(std::string_view, size_t) const override { return std::nullopt; }
};

// Knows a fixed list of names; a word matches when it equals a listed name exactly.
class ListNameTagger final : public NameTagger {
public:
    void add(std::string name, NameKind kind);
    std::optional<NameKind> nameAt(std::string_view text, size_t offset) const override;

private:
    struct Entry {
        std::string name;
        NameKind kind;
        bool operator<(const Entry& other) const { return name < other.name; }
    };
    std::set<Entry> names_;
};

}  // namespace foundation
