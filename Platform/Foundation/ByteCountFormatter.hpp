#pragma once
// Byte counts for people, in the C locale whatever the process locale is: the binary count
// style (powers of 1024): "512 bytes", "1.5 KB", "16 GB"; and the decimal one (powers of 1000,
// as a model hub and a disk maker count): "1.4 GB", "326 MB", one decimal below 100 of a unit.
#include <cstdint>
#include <string>

namespace foundation {

std::string formatByteCountBinary(std::uint64_t bytes);
std::string formatByteCountDecimal(std::uint64_t bytes);

}  // namespace foundation
