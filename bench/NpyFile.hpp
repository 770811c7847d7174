#pragma once
// float32 arrays in numpy's .npy files (format version 1.0, little-endian, row-major), the form
// the benchmarks hand arrays to Python and Node scripts in.
#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench {

static_assert(std::endian::native == std::endian::little, ".npy files are written as the processor stores floats");

inline constexpr char kNpyMagic[] = "\x93NUMPY";

// numpy's text of a shape: "(3,)", "(1, 188, 1024)".
inline std::string npyShapeText(const std::vector<std::int64_t>& shape) {
    std::string text = "(";
    for (std::size_t k = 0; k < shape.size(); ++k) text += (k ? ", " : "") + std::to_string(shape[k]);
    return text + (shape.size() == 1 ? ",)" : ")");
}

inline void writeNpy(const std::filesystem::path& path, const std::vector<std::int64_t>& shape, const std::vector<float>& values) {
    std::string header = "{'descr': '<f4', 'fortran_order': False, 'shape': " + npyShapeText(shape) + ", }";
    // The magic, version and length take 10 bytes; the header ends in a newline, padded so the
    // data starts at a multiple of 64.
    header.append(63 - (10 + header.size()) % 64, ' ');
    header += '\n';
    std::ofstream file(path, std::ios::binary);
    file.write(kNpyMagic, 6);
    const char version[2] = {1, 0};
    const char length[2] = {static_cast<char>(header.size() & 0xff), static_cast<char>(header.size() >> 8)};
    file.write(version, 2).write(length, 2).write(header.data(), static_cast<std::streamsize>(header.size()));
    file.write(reinterpret_cast<const char*>(values.data()), static_cast<std::streamsize>(values.size() * sizeof(float)));
    if (!file) throw std::runtime_error("cannot write " + path.string());
}

// The values of a float32 .npy file that must hold an array of `shape`.
inline std::vector<float> readNpy(const std::filesystem::path& path, const std::vector<std::int64_t>& shape) {
    std::ifstream file(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (bytes.size() < 10 || bytes.compare(0, 6, kNpyMagic) != 0 || bytes[6] != 1)
        throw std::runtime_error(path.string() + " is no .npy file of version 1");
    const std::size_t dataStart = 10 + (static_cast<unsigned char>(bytes[8]) | static_cast<unsigned char>(bytes[9]) << 8);
    if (dataStart > bytes.size()) throw std::runtime_error(path.string() + " ends inside its header");
    const std::string header = bytes.substr(10, dataStart - 10);
    for (const std::string& part : {std::string("'descr': '<f4'"), std::string("'fortran_order': False"),
                                    "'shape': " + npyShapeText(shape)})
        if (header.find(part) == std::string::npos)
            throw std::runtime_error(path.string() + " has no " + part + " in its header: " + header);
    std::size_t count = 1;
    for (const auto dimension : shape) count *= static_cast<std::size_t>(dimension);
    if (bytes.size() - dataStart != count * sizeof(float))
        throw std::runtime_error(path.string() + " does not hold the " + std::to_string(count) + " floats of its shape");
    std::vector<float> values(count);
    std::memcpy(values.data(), bytes.data() + dataStart, count * sizeof(float));
    return values;
}

}  // namespace bench
