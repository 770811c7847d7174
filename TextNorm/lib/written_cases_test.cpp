// The written-to-spoken reference cases of the seven languages (Resources/grammars/tests/cases/
// <lang>/<class>.txt, one `written~spoken` case a line, `written~a~b` when any of several readings
// counts) read through nemo_tn_fst. Each language prints its share of exact readings per class and
// over all, and fails when either falls below the floor its grammar has reached. Setting
// TEXTNORM_CASE_MISSES to a folder writes each language's misses there (<lang>.txt), for the
// grammar's author.
#include "TextNorm/lib/textnorm.h"

#include "Platform/Foundation/FileIO.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The least share of exact readings over all of a language's cases and in each of its classes.
struct Floor {
    const char* language;
    double overall;
    double eachClass;
};

constexpr Floor floors[] = {
    {"de", 0.95, 0.80}, {"en", 0.90, 0.80}, {"es", 0.95, 0.85}, {"fr", 0.95, 0.90},
    {"hi", 0.95, 0.90}, {"ja", 0.95, 0.90}, {"zh", 0.95, 0.90},
};

struct Case {
    std::string written;
    std::vector<std::string> readings;
};

std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

std::vector<Case> readCases(const std::filesystem::path& file) {
    std::istringstream lines(foundation::readFileText(file, 1u << 20));
    std::vector<Case> cases;
    std::string line;
    while (std::getline(lines, line)) {
        if (trimmed(line).empty()) continue;
        std::vector<std::string> parts;
        for (size_t start = 0;;) {
            const auto tilde = line.find('~', start);
            parts.push_back(trimmed(std::string_view(line).substr(start, tilde == std::string::npos ? tilde : tilde - start)));
            if (tilde == std::string::npos) break;
            start = tilde + 1;
        }
        EXPECT_GE(parts.size(), 2u) << file << ": " << line;
        if (parts.size() < 2) continue;
        Case entry{parts.front(), std::vector<std::string>(parts.begin() + 1, parts.end())};
        cases.push_back(std::move(entry));
    }
    return cases;
}

std::optional<std::string> normalized(const std::string& text, const char* language) {
    std::unique_ptr<char, void (*)(char*)> result(nemo_tn_fst(text.c_str(), language), nemo_free_string);
    if (!result) return std::nullopt;
    return trimmed(result.get());
}

struct ClassRate {
    int exact = 0;
    int total = 0;
    double share() const { return total ? double(exact) / total : 1.0; }
};

void expectTheFloor(const Floor& floor) {
    const auto folder = std::filesystem::path(TEXTNORM_CASE_FOLDER) / "cases" / floor.language;
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".txt") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty()) << folder;

    std::ostringstream misses;
    std::map<std::string, ClassRate> rates;
    ClassRate all;
    for (const auto& file : files) {
        auto& rate = rates[file.stem().string()];
        for (const auto& entry : readCases(file)) {
            const auto output = normalized(entry.written, floor.language);
            const bool exact = output && std::find(entry.readings.begin(), entry.readings.end(), *output) != entry.readings.end();
            ++rate.total;
            rate.exact += exact;
            if (!exact)
                misses << file.stem().string() << "\t" << entry.written << "\t" << output.value_or("(null)") << "\t"
                       << entry.readings.front() << "\n";
        }
        all.exact += rate.exact;
        all.total += rate.total;
    }

    std::printf("%s: %d of %d exact (%.1f %%)\n", floor.language, all.exact, all.total, 100 * all.share());
    for (const auto& [name, rate] : rates) {
        std::printf("  %-26s %4d of %4d  %5.1f %%\n", name.c_str(), rate.exact, rate.total, 100 * rate.share());
        EXPECT_GE(rate.share(), floor.eachClass) << floor.language << " " << name;
    }
    EXPECT_GE(all.share(), floor.overall) << floor.language;
    if (const char* folderForMisses = std::getenv("TEXTNORM_CASE_MISSES"))
        std::ofstream(std::filesystem::path(folderForMisses) / (std::string(floor.language) + ".txt")) << misses.str();
}

class WrittenCases : public testing::TestWithParam<Floor> {};

TEST_P(WrittenCases, ReadAtLeastTheirLanguagesFloor) { expectTheFloor(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Languages, WrittenCases, testing::ValuesIn(floors),
                         [](const testing::TestParamInfo<Floor>& info) { return std::string(info.param.language); });

}  // namespace
