#pragma once
// A safetensors file of any size read in place: mapped, its header checked by the package's
// safetensors reader, and each tensor copied out as floats only when it is asked for, its pages
// handed back to the system once copied, so a file of gigabytes passes through tensor by tensor
// and never stays resident. Header defects are SafetensorsDefect; a tensor that is absent, whose
// bytes are not what its type and shape take, of a type other than F32 or F16, or holding
// a value that is not a finite number is a SafetensorsTensorError naming the file and the tensor.
#include "Velomir/Foundation/SafetensorsHeader.hpp"

#include "Platform/Foundation/MappedData.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace velomir {

class SafetensorsTensorError : public std::runtime_error {
public:
    SafetensorsTensorError(const std::string& file, std::string tensor, const std::string& problem);
    const std::string& tensor() const noexcept { return tensor_; }

private:
    std::string tensor_;
};

class MappedSafetensors {
public:
    // A header longer than this is refused before it is parsed (real ones take kilobytes).
    static constexpr std::int64_t maximumHeaderBytes = std::int64_t{64} << 20;

    // Maps the file and reads its header: foundation::Error when it cannot be mapped,
    // SafetensorsDefect for a damaged header (one past maximumHeaderBytes is headerPastEnd).
    explicit MappedSafetensors(const std::filesystem::path& file);

    const std::map<std::string, SafetensorsTensor>& entries() const noexcept { return entries_; }
    // The entry of `name`; SafetensorsTensorError when there is none.
    const SafetensorsTensor& entry(const std::string& name) const;
    // The tensor's values in row-major order, widened to floats; its pages are released after.
    std::vector<float> floats(const std::string& name) const;

private:
    std::filesystem::path file_;
    foundation::MappedData data_;
    std::map<std::string, SafetensorsTensor> entries_;
};

}  // namespace velomir
