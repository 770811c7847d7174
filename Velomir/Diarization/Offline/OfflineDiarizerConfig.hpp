/*
 * Holds the tunable values of an offline run as plain nested records with defaults that pass
 * validation. Callers start from the defaults or a constructor, change fields directly or through
 * the reference shortcuts, and call validate before use, since no setter checks its value. Window
 * and step sizes are derived from the fields on demand and not stored. The records are ordinary
 * values: they copy independently and compare field by field.
 */
#pragma once
// Settings of the offline diarizer, one nested record per stage. The pipeline validates the whole
// record once before a run; each stage reads its own part.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace velomir {

struct OfflineDiarizerConfig {
    // The flat constructor fills this record by position, so the field order is part of its
    // contract; the same holds for Embedding, VBx and PostProcessing.
    struct Segmentation {
        double windowDurationSeconds = 10.0;
        int sampleRate = 16000;
        double minDurationOn = 0.0;
        double minDurationOff = 0.0;
        // A fraction of the window, in (0, 1]. With the 10 s default, 0.2 gives a step of 2 s, so
        // consecutive windows share 8 s; at 1 they would not overlap.
        double stepRatio = 0.2;
        float speechOnsetThreshold = 0.5f;
        // Must not exceed the onset threshold. Both start at 0.5, so lowering only the onset makes
        // validate fail until this value is lowered too.
        float speechOffsetThreshold = 0.5f;

        // windowDurationSeconds × sampleRate, truncated toward zero (160,000 by default).
        std::int64_t windowSamples() const;
        // stepRatio × windowSamples, truncated toward zero, at least 1 (32,000 by default).
        std::int64_t stepSamples() const;
        static Segmentation defaults() { return {}; }
        // Floating-point fields compare exactly, so a record holding not-a-number is not even
        // equal to itself.
        bool operator==(const Segmentation&) const = default;
    };

    // Reuse of a speaker slot's previous embedding when its mask is nearly the same.
    struct MaskSimilarity {
        float threshold = 0;
        bool operator==(const MaskSimilarity&) const = default;
    };
    // Has no state, so two values are equal whenever both strategies are NoSkip.
    struct NoSkip {
        bool operator==(const NoSkip&) const = default;
    };
    using EmbeddingSkipStrategy = std::variant<MaskSimilarity, NoSkip>;

    struct Embedding {
        // The default is also the largest value validate accepts; the range is 1 to 32.
        int batchSize = 32;
        bool excludeOverlap = true;
        double minSegmentDurationSeconds = 1.0;
        // The explicit initialiser matters: a default-constructed variant takes its first
        // alternative, which would be MaskSimilarity with threshold 0.
        EmbeddingSkipStrategy skipStrategy = NoSkip{};
        static Embedding defaults() { return {}; }
        bool operator==(const Embedding&) const = default;
    };

    struct Clustering {
        double threshold = 0.6;
        // This factor and warmStartFb must both be greater than 0; they share one check and one
        // message.
        double warmStartFa = 0.07;
        double warmStartFb = 0.8;
        // The bounds and numSpeakers are alternatives. withSpeakerBounds and withSpeakerCount
        // clear the other side, but assigning the fields directly does not.
        std::optional<int> minSpeakers;
        std::optional<int> maxSpeakers;
        std::optional<int> numSpeakers;
        bool constrainedAssignment = true;
        static Clustering defaults() { return {}; }
        bool operator==(const Clustering&) const = default;
    };

    struct VBx {
        int maxIterations = 20;
        // Must be strictly positive, so 0 cannot be used to switch off early stopping.
        double convergenceTolerance = 0.0001;
        static VBx defaults() { return {}; }
        bool operator==(const VBx&) const = default;
    };

    struct PostProcessing {
        // Zero is allowed; negative values are rejected.
        double minGapDurationSeconds = 0.1;
        bool exclusiveSegments = true;
        static PostProcessing defaults() { return {}; }
        bool operator==(const PostProcessing&) const = default;
    };

    struct ZeroVoteReembed {
        // While this is false, the stage never uses the re-embedding callback it is given.
        bool enabled = false;
        double minDurationSeconds = 0.4;
        static ZeroVoteReembed defaults() { return {}; }
        bool operator==(const ZeroVoteReembed&) const = default;
    };

    struct Export {
        // The folder must already exist: the export does not create it, and the failure leaves the
        // clustering stage as a filesystem error.
        std::optional<std::string> embeddingsPath;
        static Export defaults() { return {}; }
        bool operator==(const Export&) const = default;
    };

    Segmentation segmentation;
    Embedding embedding;
    Clustering clustering;
    VBx vbx;
    PostProcessing postProcessing;
    ZeroVoteReembed zeroVoteReembed;
    Export exportSettings;  // "export" is a C++ keyword
    // When false, the diarization result carries no chunk embeddings.
    bool exposeChunkEmbeddings = false;

    // Has to be declared because the other constructors suppress the implicit one, and defaults()
    // depends on it.
    OfflineDiarizerConfig() = default;
    OfflineDiarizerConfig(Segmentation segmentation, Embedding embedding, Clustering clustering,
                          VBx vbx, PostProcessing postProcessing, ZeroVoteReembed zeroVoteReembed,
                          Export exportSettings, bool exposeChunkEmbeddings);
    // The flat form: every tunable value, the speaker counts, re-embedding and chunk embeddings
    // as in the defaults.
    OfflineDiarizerConfig(double windowDurationSeconds, int sampleRate, double minDurationOn,
                          double minDurationOff, double stepRatio, float speechOnsetThreshold,
                          float speechOffsetThreshold, int batchSize, bool excludeOverlap,
                          double minSegmentDurationSeconds, EmbeddingSkipStrategy skipStrategy,
                          double clusteringThreshold, double warmStartFa, double warmStartFb,
                          int maxIterations, double convergenceTolerance,
                          double minGapDurationSeconds, bool exclusiveSegments,
                          std::optional<std::string> embeddingsPath);

    static OfflineDiarizerConfig defaults() { return {}; }

    // Throws OfflineDiarizationError for the first broken rule, checked in a fixed order.
    void validate() const;
    // Every stage's settings as "stage.name=value", comma-separated, numbers in the C locale.
    std::string describe() const;

    // This and withSpeakerCount return a changed copy, so a call whose result is dropped has no
    // effect.
    OfflineDiarizerConfig withSpeakerBounds(std::optional<int> min, std::optional<int> max) const;
    OfflineDiarizerConfig withSpeakerCount(int count) const;

    // Shortcuts to the nested fields.
    double& windowDurationSeconds() { return segmentation.windowDurationSeconds; }
    // The shortcuts return references into this object, so they can be assigned through, but they
    // must not outlive it. They are not const: code holding a const config reads the nested fields
    // instead.
    int& sampleRate() { return segmentation.sampleRate; }
    double& minDurationOn() { return segmentation.minDurationOn; }
    double& minDurationOff() { return segmentation.minDurationOff; }
    double& stepRatio() { return segmentation.stepRatio; }
    float& speechOnsetThreshold() { return segmentation.speechOnsetThreshold; }
    float& speechOffsetThreshold() { return segmentation.speechOffsetThreshold; }
    int& batchSize() { return embedding.batchSize; }
    bool& excludeOverlap() { return embedding.excludeOverlap; }
    double& minSegmentDurationSeconds() { return embedding.minSegmentDurationSeconds; }
    EmbeddingSkipStrategy& skipStrategy() { return embedding.skipStrategy; }
    double& clusteringThreshold() { return clustering.threshold; }
    double& warmStartFa() { return clustering.warmStartFa; }
    double& warmStartFb() { return clustering.warmStartFb; }
    int& maxIterations() { return vbx.maxIterations; }
    double& convergenceTolerance() { return vbx.convergenceTolerance; }
    double& minGapDurationSeconds() { return postProcessing.minGapDurationSeconds; }
    bool& exclusiveSegments() { return postProcessing.exclusiveSegments; }
    std::optional<std::string>& embeddingsPath() { return exportSettings.embeddingsPath; }

    // Relies on the equality of each nested record, so a new nested type needs its own operator==
    // for this one to remain usable.
    bool operator==(const OfflineDiarizerConfig&) const = default;
};

}  // namespace velomir
