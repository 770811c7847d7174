#pragma once
// Byte counts for people, in the binary count style (powers of 1024): "512 bytes", "1.5 KB",
// "16 GB". Formatted in the C locale whatever the process locale is.
#include <cstdint>
#include <string>

namespace foundation {

std::string formatByteCountBinary(std::uint64_t bytes);

}  // namespace foundation
