#pragma once
// "--bench <folder> [repeats]": times the speech model's load, each recognition of the folder's
// recordings and the rule-based finishing after it, with the process's memory, and prints one
// summary line. It never types, pastes or plays anything.
#include <filesystem>
#include <string>
#include <vector>

namespace quendra {

class Settings;
struct AppProfile;

namespace Bench {

// The nearest rank with halves rounded up: element min(n − 1, ⌊p (n − 1) / 100 + 0.5⌋) of the
// sorted values; 0 for none.
double percentile(std::vector<double> values, double percent);

// The built-in profile "Bench" (bundle identifier "bench"): lower case, no final period.
const AppProfile& profile();

// The rule-based finishing of a dictation: the dictionary, the rules, the dictionary again, the
// profile ("bench"'s own when the user set one that sets something, else the built-in one), the
// snippets. The language-model rewrite never runs here.
std::string finishText(const std::string& text, const Settings& settings);

// The recordings of the folder (.wav, .m4a, .aiff, .mp3 in any case) sorted by name in code
// point order.
std::vector<std::filesystem::path> audioFiles(const std::filesystem::path& folder);

// Runs the benchmark and prints its line ("no audio in <folder>" when there is none); a negative
// `repeats` runs none. Throws what listing, conversion, loading or recognition throws.
void run(const std::filesystem::path& folder, long long repeats);

}  // namespace Bench

// The mode: repeats is the argument after the folder as a whole number, 5 when absent or not
// one. An error that stops the benchmark goes to standard error with status 1.
int runBenchMode(const std::vector<std::string>& arguments);

}  // namespace quendra
