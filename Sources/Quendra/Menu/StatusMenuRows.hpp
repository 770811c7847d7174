#pragma once
// The status menu's rows for a snapshot, in menu order, and the named sample snapshots the
// previews and self-tests render.
#include <string>
#include <vector>

#include "Sources/Quendra/Menu/StatusMenuRow.hpp"
#include "Sources/Quendra/Menu/StatusMenuState.hpp"

namespace quendra::StatusMenu {

// Pure apart from reading the command word in force (the wake item quotes it for an empty
// phrase).
std::vector<Row> rows(const State& state);

struct Sample {
    std::string name;
    State state;
};

// "1-first-launch" … "8-download-failed", built once.
const std::vector<Sample>& samples();
inline const std::vector<Sample>& previews() { return samples(); }
// The sample's state by name; throws std::out_of_range for an unknown name.
const State& sample(const std::string& name);

}  // namespace quendra::StatusMenu
