/*
 * Reads a bundle's metadata.json, compares the leading silence it asks for with today's value and
 * rewrites the file only when it asks for less. Each doubt about the file's form ends in false
 * before anything is written, and a second run finds the value already raised and changes nothing.
 */
#include "Velomir/ASR/ParakeetImport/LeadingSilenceUpgrade.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Velomir/ASR/ASRConstants.hpp"
#include "Velomir/ASR/ParakeetImport/ParakeetPrograms.hpp"

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

namespace velomir::ParakeetPrograms {

bool raiseLeadingSilence(const std::filesystem::path& bundle) {
    const std::filesystem::path file = bundle / "metadata.json";
    // A bundle's metadata is a few kilobytes.
    constexpr std::uintmax_t kMetadataBound = 1 << 20;
    std::vector<uint8_t> bytes;
    try {
        bytes = foundation::readFileBytes(file, kMetadataBound);
    } catch (const std::exception&) {
        return false;
    }
    // Parsing without exceptions: malformed text gives a discarded value, which is not an array
    // and so fails the next test.
    nlohmann::json metadata = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (!metadata.is_array() || metadata.empty() || !metadata[0].is_object()) return false;
    auto entries = metadata[0].find("userDefinedMetadata");
    if (entries == metadata[0].end() || !entries->is_object()) return false;
    const std::string key(ASRConstants::leadingSilenceMetadataKey);
    const auto entry = entries->find(key);
    if (entry == entries->end() || !entry->is_string()) return false;
    const std::map<std::string, std::string> asked{{key, entry->get<std::string>()}};
    const std::map<std::string, std::string> wanted{{key, leadingSilenceSeconds()}};
    // Compared as sample counts, not as text, so another spelling of the same length is no reason
    // to write, and a longer silence is never shortened.
    if (ASRConstants::leadingSilenceSamples(asked) >= ASRConstants::leadingSilenceSamples(wanted)) return false;
    (*entries)[key] = wanted.at(key);
    foundation::writeFileAtomically(file, metadata.dump(2) + "\n");
    return true;
}

}  // namespace velomir::ParakeetPrograms
