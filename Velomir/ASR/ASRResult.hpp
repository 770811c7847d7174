#pragma once
// The outcome of one recognition and its per-token and per-word timings. Transcripts and other
// engines read these fields, so their order and JSON keys (the field names) are an interface.
// Their JSON coding (ASRResultJSON.hpp) is built into the targets of this project that use it.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velomir {

struct TokenTiming {
    std::string token;  // the vocabulary piece as stored, word mark included
    int tokenId = 0;
    double startTime = 0;
    double endTime = 0;
    float confidence = 0;
    bool operator==(const TokenTiming&) const = default;

    // Pieces that belong to no word: empty ones, "<blank>" and "<pad>".
    static bool isFillerPiece(std::string_view piece);
    // The length of the word-opening mark at the start of a piece: the word mark, or one blank.
    static std::size_t openingMarkLength(std::string_view piece);
};

struct WordTiming {
    std::string word;
    double startTime = 0;
    double endTime = 0;
    bool operator==(const WordTiming&) const = default;

    // Groups token pieces into words: a piece that begins with the word mark or a blank opens
    // a word; "<blank>", "<pad>" and empty pieces are skipped.
    static std::vector<WordTiming> fromTokenTimings(const std::vector<TokenTiming>& tokens);
};

struct ASRPerformanceMetrics {
    double preprocessorTime = 0;
    double encoderTime = 0;
    double decoderTime = 0;
    double totalProcessingTime = 0;
    float rtfx = 0;
    float peakMemoryMB = 0;
    std::optional<float> gpuUtilization;
    bool operator==(const ASRPerformanceMetrics&) const = default;

    // Eight lines, no trailing break: "Performance Metrics:", then the four times in seconds
    // with three decimals, "RTFx: 33.3x real-time", "Peak Memory: 512.0 MB" and
    // "GPU Utilization: 42.5%" (or "N/A" when not measured).
    std::string summary() const;
};

struct ASRResult {
    std::string text;
    float confidence = 0;
    double duration = 0;
    double processingTime = 0;
    std::optional<std::vector<TokenTiming>> tokenTimings;
    std::optional<ASRPerformanceMetrics> performanceMetrics;
    std::optional<std::vector<std::string>> ctcDetectedTerms;
    std::optional<std::vector<std::string>> ctcAppliedTerms;
    bool operator==(const ASRResult&) const = default;

    // Duration over processing time (a zero processing time gives infinity, nothing over nothing
    // gives 0); a ratio beyond float's range is infinity of its sign.
    float rtfx() const;

    // A copy with the text and term lists replaced; everything else carried over.
    ASRResult rescored(std::string text, std::optional<std::vector<std::string>> ctcDetectedTerms,
                       std::optional<std::vector<std::string>> ctcAppliedTerms) const;
};

}  // namespace velomir
