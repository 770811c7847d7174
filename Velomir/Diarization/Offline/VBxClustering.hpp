#pragma once
// Variational Bayes clustering of PLDA features (a speaker mixture without the hidden Markov
// chain), warm-started from agglomerative labels, and the enforcement of speaker-count bounds by
// re-clustering with k-means.
#include "Velomir/Diarization/Offline/OfflineDiarizerConfig.hpp"
#include "Velomir/Diarization/Offline/OfflineStageRecords.hpp"
#include "Velomir/Diarization/Offline/PLDATransform.hpp"
#include "Velomir/Foundation/AppLogger.hpp"

#include <optional>
#include <vector>

namespace velomir {

struct ResolvedSpeakerConstraints {
    std::optional<int> numSpeakers;
    int minSpeakers = 1;
    int maxSpeakers = 1;
    bool operator==(const ResolvedSpeakerConstraints&) const = default;
};

class VBxClustering {
public:
    struct Iterations {
        std::vector<double> gamma;  // T × S, row-major
        std::vector<double> pi;
        std::vector<double> elbos;
    };
    struct Inputs {
        const std::vector<double>& features;  // T × D, row-major
        std::size_t frameCount;
        std::size_t dimension;
        const std::vector<double>& psi;
        const std::vector<double>& initialGamma;  // T × S
        std::size_t speakerCount;
        int maxIterations;
        double tolerance;
        double fa;
        double fb;
        double smoothing;
    };

    VBxClustering(OfflineDiarizerConfig config, PLDATransform pldaTransform);

    // Never throws.
    VBxOutput cluster(const std::vector<std::vector<double>>& features,
                      const std::vector<int>& warmStartLabels) const;

    // Re-clusters `embeddings` with k-means into the nearest allowed count when the found count
    // lies outside the bounds. Never throws.
    VBxOutput enforceSpeakerCount(const VBxOutput& output,
                                  const std::vector<std::vector<double>>& embeddings,
                                  const std::optional<ResolvedSpeakerConstraints>& constraints) const;

    // Throws ASRError::processingFailed when a size does not fit a 32-bit signed integer.
    static Iterations runVBx(const Inputs& inputs);

private:
    OfflineDiarizerConfig config_;
    PLDATransform pldaTransform_;
    AppLogger logger_{"OfflineVBx"};
};

}  // namespace velomir
