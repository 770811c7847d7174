/*
 * Turns timed embeddings and their cluster labels into one compact JSON text and writes it to
 * disk. The text is built completely before the file is touched, and any failure to open, write or
 * close ends in a single exception; success is logged.
 */
#include "Velomir/Diarization/Offline/EmbeddingExport.hpp"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>

namespace velomir {
namespace {

// Single-precision values written in their own shortest form (0.1, not 0.10000000149011612).
nlohmann::ordered_json floatArray(const std::vector<float>& values) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (float value : values) {
        char text[32] = {};
        // The text is the shortest that reads back as the same float. Parsing it as a double gives
        // the number that JSON then prints just as briefly. NaN and infinity have no JSON form and
        // become null.
        auto result = std::to_chars(text, text + sizeof text - 1, value);
        double widened = 0;
        std::from_chars(text, result.ptr, widened);
        array.push_back(std::isfinite(value) ? nlohmann::ordered_json(widened) : nlohmann::ordered_json());
    }
    return array;
}

}  // namespace

std::string embeddingExportPayload(const std::vector<TimedEmbedding>& timedEmbeddings,
                                   const std::vector<int>& labels) {
    // Keys keep their declared order in the file.
    nlohmann::ordered_json payloads = nlohmann::ordered_json::array();
    // Labels are matched by position, so both lists must be in the same order; surplus labels are
    // ignored.
    for (std::size_t i = 0; i < timedEmbeddings.size(); ++i) {
        const auto& timed = timedEmbeddings[i];
        nlohmann::ordered_json entry;
        entry["chunkIndex"] = timed.chunkIndex;
        entry["speakerIndex"] = timed.speakerIndex;
        entry["startFrame"] = timed.startFrame;
        entry["endFrame"] = timed.endFrame;
        entry["startTime"] = timed.startTime;
        entry["endTime"] = timed.endTime;
        entry["embedding256"] = floatArray(timed.embedding256);
        entry["rho128"] = timed.rho128;
        entry["cluster"] = i < labels.size() ? labels[i] : -1;
        payloads.push_back(std::move(entry));
    }
    return payloads.dump();
}

void exportEmbeddings(const std::vector<TimedEmbedding>& timedEmbeddings,
                      const std::vector<int>& labels, const std::string& path,
                      const AppLogger& logger) {
    // Built before the file is opened, so a failure here leaves an existing file untouched.
    const std::string bytes = embeddingExportPayload(timedEmbeddings, labels);
    const std::filesystem::path file = std::filesystem::absolute(path);
    // Cleared so that a leftover code from an earlier call is not reported as the cause below.
    errno = 0;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffered bytes. Done here, a late write error such as a full disk still
    // reaches the check; the destructor would swallow it.
    if (out) out.close();
    if (!out) {
        // A stream can fail without setting errno, and code 0 would read as success, so a general
        // I/O error takes its place.
        const int code = errno != 0 ? errno : EIO;
        throw std::filesystem::filesystem_error("Failed to write embedding export", file,
                                                std::error_code(code, std::generic_category()));
    }
    logger.info("Exported " + std::to_string(timedEmbeddings.size()) + " embeddings to " + path);
}

}  // namespace velomir
