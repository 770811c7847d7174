#pragma once
// For tests: values a python3-numpy script beside the sources computes in float64 from their
// definition. The samples go to the script as 32-bit little-endian floats in a file, its answer
// comes back as float64 values in another. Empty when the source folder is unknown
// (QUENDRA_SOURCE_DIR unset) or the script fails, so the caller skips. Both files are removed
// afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace velomir::testing {

// Runs "/usr/bin/python3 SOURCE/script IN OUT ARGUMENTS".
inline std::vector<double> float64Reference(const std::string& script, const std::vector<float>& samples,
                                            const std::string& arguments = "") {
    const char* root = std::getenv("QUENDRA_SOURCE_DIR");
    if (!root) return {};
    const auto folder = std::filesystem::path(::testing::TempDir());
    const auto stem = std::filesystem::path(script).stem().string();
    const auto input = folder / (stem + "-in.f32"), output = folder / (stem + "-out.f64");
    std::ofstream(input, std::ios::binary)
        .write(reinterpret_cast<const char*>(samples.data()), std::streamsize(samples.size() * sizeof(float)));
    const std::string command = "/usr/bin/python3 '" + std::string(root) + "/" + script + "' '" + input.string() +
                                "' '" + output.string() + "' " + arguments;
    std::vector<double> values;
    if (std::system(command.c_str()) == 0) {
        std::ifstream in(output, std::ios::binary);
        std::error_code error;
        const auto size = std::filesystem::file_size(output, error);
        values.resize(error ? 0 : size / sizeof(double));
        in.read(reinterpret_cast<char*>(values.data()), std::streamsize(values.size() * sizeof(double)));
    }
    std::error_code ignored;
    std::filesystem::remove(input, ignored);
    std::filesystem::remove(output, ignored);
    return values;
}

}  // namespace velomir::testing
