#pragma once
// A tiny but real recognizer model set (generated ML-program bundles) for the manager's tests
// and benchmark: one encoder frame per 1280 samples of a 15 s window, whose audio scripts the
// decode (see mlbundle::RecognizerBundles). Script slots speak the ids of a small vocabulary.
#include "Velomir/ASR/ASRConstants.hpp"
#include "Velomir/ASR/Parakeet/AsrModels.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/SystemLog.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/Foundation/testdata/LogCapture.hpp"
#include "Velomir/ModelHub/RecognitionModelNames.hpp"
#include "Velomir/ModelHub/Repo.hpp"
#include "tools/mlbundle/TinyBundles.hpp"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace velomir::testing {

// Slot k of the script decodes as scriptedTokenIds[k]; the last entry is the blank.
inline const std::vector<std::pair<std::int64_t, std::string>>& scriptedVocabulary() {
    static const std::vector<std::pair<std::int64_t, std::string>> pieces = {
        {100, "\u2581Hel"}, {101, "lo"}, {102, "\u2581world"}, {103, "."}, {104, "\u2581again"},
        {105, "\u2581Power"}, {106, "\u2581send"}, {107, "\u2581cancel"}};
    return pieces;
}
enum Slot : std::int64_t { hel, lo, world, fullStop, again, power, send, cancel, blank };

inline mlbundle::RecognizerBundles scriptedLayout(std::int64_t lengthHop = 0) {
    mlbundle::RecognizerBundles layout;
    layout.frameSamples = ASRConstants::samplesPerEncoderFrame;
    layout.defaultSamples = ASRConstants::maxModelSamples;
    layout.hiddenSize = ASRConstants::encoderHiddenSize;
    layout.vocabularySize = std::int64_t(scriptedVocabulary().size());
    layout.blankBias = 1.0;
    for (const auto& [id, piece] : scriptedVocabulary()) layout.tokenIds.push_back(id);
    layout.tokenIds.push_back(8192);
    layout.lengthHop = lengthHop;
    return layout;
}

// The scripted set heard through a sound server: its encoder hears tones (each slot and each
// duration bin a tone of its own, the blank none) rather than single samples, so the script
// survives resampling and a recording that starts at any sample. See scriptedToneSamples.
inline mlbundle::RecognizerBundles toneLayout() {
    auto layout = scriptedLayout();
    for (std::int64_t slot = 0; slot < layout.vocabularySize; ++slot) layout.tones.push_back(8 * (slot + 1));
    layout.tones.push_back(0);  // the blank
    for (std::int64_t bin = 0; bin < layout.durationBins; ++bin)
        layout.tones.push_back(8 * (layout.vocabularySize + 2 + bin));
    return layout;
}

// The script of `words` as tones for the tone layout, at 16 kHz: each slot two frames of its
// tone and the tone of a duration of two frames (so exactly one frame of the span is heard,
// wherever the recording's frames start), then two frames of silence.
inline std::vector<float> scriptedToneSamples(const std::vector<Slot>& words) {
    std::vector<mlbundle::ScriptedFrame> frames;
    for (Slot word : words) frames.push_back({word, 2});
    return mlbundle::scriptedToneAudio(toneLayout(), frames, 2, 2, 0.4);
}

// The scripted set with an encoder of the real recognizer's size in place of the identity: 128
// bands of 10 ms frames through the 8× convolutional subsampling front (256 channels), then 24
// Conformer blocks of width 1024 (8 heads, feed-forward 4096, depthwise kernel 9, the whole window
// in view) over the window's 188 frames, with drawn weights, for benchmarks only. Its products'
// weights are int8 per output channel as the real set's default encoder ships them (about 0.6 GB
// in weight.bin); with `int8` false fp16 throughout (about 1.2 GB). Its decode is whatever the drawn encoder makes of the audio; the
// 640-wide decoder and the joint over the script's slots stay as they are.
inline mlbundle::RecognizerBundles realSizeEncoderLayout(bool int8 = true) {
    auto layout = scriptedLayout();
    const std::int64_t frames = mlbundle::subsampledFrames(layout.defaultSamples / ASRConstants::melHopSize);
    layout.encoderLayers = 24;
    layout.encoderFront = {.bands = 128, .channels = 256};
    layout.encoderBlock = {.frames = frames, .model = layout.hiddenSize, .heads = 8, .feedForward = 4096,
                           .kernel = 9, .left = frames - 1, .right = frames - 1, .int8Weights = int8};
    return layout;
}

// Loads the four bundles in `folder` as a set of `version` that speaks the script's vocabulary.
inline AsrModels loadModelSet(const std::filesystem::path& folder, AsrModelVersion version) {
    AsrModels models;
    models.preprocessor = coreml::MLModel::load(folder / "Preprocessor.mlmodelc");
    models.encoder = coreml::MLModel::load(folder / "Encoder.mlmodelc");
    models.decoder = coreml::MLModel::load(folder / "Decoder.mlmodelc");
    models.joint = coreml::MLModel::load(folder / "JointDecision.mlmodelc");
    models.version = version;
    for (const auto& [id, piece] : scriptedVocabulary()) models.vocabulary[id] = piece;
    return models;
}

// Makes the set in `folder` ask for `seconds` of silence before every recording (the entry
// ASRConstants::leadingSilenceMetadataKey of its preprocessor's metadata).
inline void askForLeadingSilence(const std::filesystem::path& folder, const std::string& seconds) {
    const auto metadata = folder / "Preprocessor.mlmodelc" / "metadata.json";
    auto json = nlohmann::json::parse(foundation::readFileText(metadata));
    json[0]["userDefinedMetadata"][std::string(ASRConstants::leadingSilenceMetadataKey)] = seconds;
    foundation::writeFileAtomically(metadata, json.dump());
}

// Writes the four bundles of `layout` into `folder` and loads them (loadModelSet).
inline AsrModels makeModelSet(const std::filesystem::path& folder, AsrModelVersion version,
                              const mlbundle::RecognizerBundles& layout) {
    mlbundle::writeRecognizerBundles(folder, layout);
    return loadModelSet(folder, version);
}

// The scripted set (see makeModelSet).
inline AsrModels makeScriptedModelSet(const std::filesystem::path& folder, AsrModelVersion version,
                                      std::int64_t lengthHop = 0) {
    return makeModelSet(folder, version, scriptedLayout(lengthHop));
}

// The pieces the boosting set's recognizer says for the script's first three slots: the talk
// script's "Hello world" slots are heard as "cooper netes rocks", a custom vocabulary's
// "Kubernetes rocks" misheard.
inline const std::vector<std::pair<std::int64_t, std::string>>& boostingVocabulary() {
    static const std::vector<std::pair<std::int64_t, std::string>> pieces = {
        {100, "\u2581cooper"}, {101, "\u2581netes"}, {102, "\u2581rocks"}};
    return pieces;
}

// The set of `layout` as a repository of `version` holds it (in a hub or a models cache): the
// four bundles under the version's file names and a vocabulary with every id below the blank,
// the scripted ids spelt as `pieces` says.
inline void writeRepository(const std::filesystem::path& folder, AsrModelVersion version,
                            const mlbundle::RecognizerBundles& layout,
                            const std::vector<std::pair<std::int64_t, std::string>>& pieces = scriptedVocabulary()) {
    mlbundle::writeRecognizerBundles(folder, layout);
    const auto names = AsrModels::fileNames(version);
    if (names.joint != "JointDecision.mlmodelc")
        std::filesystem::rename(folder / "JointDecision.mlmodelc", folder / names.joint);
    std::string vocabulary = "[";
    for (int id = 0; id < blankId(version); ++id) {
        std::string piece = "\u2581t" + std::to_string(id);
        for (const auto& [scriptedId, scriptedPiece] : pieces)
            if (scriptedId == id) piece = scriptedPiece;
        vocabulary += (id ? ",\"" : "\"") + piece + "\"";
    }
    foundation::writeFileAtomically(folder / names.vocabulary, vocabulary + "]");
}

// The scripted set as a repository (see writeRepository). `opset` chooses the program text's
// form (ios17: program(1.0), ios18: program(1.3)); `compressedWeights` stores the weights as
// int8, palettized and plain fp16 ones, decoding the same.
inline void writeScriptedRepository(const std::filesystem::path& folder, AsrModelVersion version,
                                    const std::string& opset = "ios17", bool compressedWeights = false) {
    auto layout = scriptedLayout();
    layout.opset = opset;
    layout.compressedWeights = compressedWeights;
    writeRepository(folder, version, layout);
}

// What a spoken dictation on the desktop needs from a hub folder: both speech model versions in
// the tone layout (their recordings decode after a sound server and a microphone as from a file,
// see scriptedToneSamples) and the voice detector, each under its repository's path.
inline void writeDictationRepositories(const std::filesystem::path& hub) {
    for (auto version : {AsrModelVersion::ultra, AsrModelVersion::v3})
        writeRepository(hub / remotePath(repo(version)), version, toneLayout());
    mlbundle::writeVoiceActivityBundle(hub / remotePath(Repo::vad) / std::string(ModelNames::VAD::modelFile));
}

struct ScriptedToken {
    int frame;
    Slot slot;
};

// `sampleCount` samples of silence with each token's frame scripted (one frame's duration).
inline std::vector<float> scriptedSamples(std::size_t sampleCount, const std::vector<ScriptedToken>& tokens) {
    const auto layout = scriptedLayout();
    std::vector<float> samples(sampleCount, 0.0f);
    for (const auto& token : tokens) {
        const auto frame = mlbundle::scriptedAudio(layout, {{token.slot, 1}});
        const std::size_t base = std::size_t(token.frame) * std::size_t(layout.frameSamples);
        if (base + frame.size() > samples.size()) throw std::invalid_argument("token beyond the samples");
        std::copy(frame.begin(), frame.end(), samples.begin() + std::ptrdiff_t(base));
    }
    return samples;
}

}  // namespace velomir::testing
