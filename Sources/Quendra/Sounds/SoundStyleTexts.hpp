#pragma once
// What the sound picker and the sound export say about each style: its title, its one-line
// detail, and the catalogue of the export's "styles.js".
#include "Sources/Quendra/Settings/SoundStyle.hpp"

#include <string>
#include <vector>

namespace quendra {

std::string soundStyleTitle(SoundStyle style);
std::string soundStyleDetails(SoundStyle style);

struct SoundStyleRow {
    std::string id, title, detail;
    std::string group;  // "Single" when the start sound has one note, else "Two-note"
    bool operator==(const SoundStyleRow&) const = default;
};
std::vector<SoundStyleRow> soundStyleCatalogueRows(const std::vector<SoundStyle>& styles);
// "const styles = " and the rows as pretty-printed JSON, then ";\n".
std::string soundStylesScript(const std::vector<SoundStyleRow>& rows);

}  // namespace quendra
