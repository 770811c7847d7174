// The recognizer's custom vocabulary: the terms, the bias built from them for the loaded
// vocabulary, a logits-producing step decoder loaded for it when only the fused arg-max one is
// there, and the biased arg-max the decode paths take.
#include "Velomir/ASR/Streaming/Nemotron/StreamingNemotronMultilingualAsrManager.hpp"

#include "Velomir/ASR/Streaming/Nemotron/NemotronMultilingualTokenizer.hpp"
#include "Velomir/Foundation/NumberDescription.hpp"
#include "Velomir/Foundation/RowSearch.hpp"
#include "Velomir/ModelHub/CompiledModelLocation.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"

#include <cstdio>

namespace velomir {
namespace fs = std::filesystem;

// Turns a list of custom terms into a bonus on the logits of the tokens that would spell them.
// Setting terms stores them and rebuilds the bias at once; a folder load rebuilds it again when
// its tokenizer is ready, so terms may be set before or after loading. A bias needs logits, so a
// folder offering only the arg-max model has decoder_joint loaded for it if present. During
// decoding biasedArgmaxLocked adds the boosts of the current candidates and picks the winner. An
// empty list turns biasing off. The rebuilding methods and those ending in Locked run with mutex_
// already held.
void StreamingNemotronMultilingualAsrManager::setVocabularyTerms(std::vector<CustomVocabularyTerm> terms) {
    Lock lock(mutex_);
    vocabularyTerms_ = std::move(terms);
    configureVocabularyBias();
}

void StreamingNemotronMultilingualAsrManager::configureVocabularyBias() {
    // Only the bias is dropped; the terms stay stored for the next load.
    if (vocabularyTerms_.empty() || !tokenizer_) {
        vocabularyBias_.reset();
        return;
    }
    // True when the one way to step returns a token id and no logits. With the bare decoder and
    // joint also loaded it is false, since that pair gives logits and nothing more has to be
    // loaded.
    const bool argmaxOnly = !decoderJointNoEncProj_ && decoderJointArgmax_ && !decoderJoint_ && !(decoder_ && joint_);
    if (argmaxOnly) {
        loadDecoderJointForVocabulary();
        // The loader reports failure only by leaving decoderJoint_ null. Decoding then continues
        // unbiased through the arg-max model.
        if (!decoderJoint_) {
            vocabularyBias_.reset();
            logger_.error("Custom vocabulary requires a logits-producing step decoder, but only the fused-argmax "
                          "(decoder_joint_argmax) asset is loaded. Vocabulary biasing is DISABLED. Ship the "
                          "decoder_joint_noencproj or decoder_joint asset to enable it.");
            return;
        }
    }
    // Counts for the warning only and leaves the terms as they are. A term without a weight, or
    // with exactly the largest one, is not counted.
    const auto heavy = std::count_if(vocabularyTerms_.begin(), vocabularyTerms_.end(), [](const auto& term) {
        return term.weight && *term.weight > NemotronVocabularyBias::kLargestWeight;
    });
    if (heavy > 0)
        logger_.warning("Custom vocabulary: " + std::to_string(heavy) + " term(s) with weight > " +
                        numberDescription(NemotronVocabularyBias::kLargestWeight) + " use the " +
                        numberDescription(NemotronVocabularyBias::kDefaultBoost) +
                        " default instead (a weight that large is a CTC rescoring value, not a per-token logit bonus)");

    // Ids for which the tokenizer has no piece are left out of the map.
    std::map<std::int64_t, std::string> vocabulary;
    for (std::int64_t id = 0; id < config_.vocabSize; ++id)
        if (auto piece = tokenizer_->piece(id)) vocabulary.emplace(id, std::move(*piece));
    vocabularyBias_ = NemotronVocabularyBias::make(vocabularyTerms_, vocabulary, NemotronVocabularyBias::kDefaultBoost);
    if (!vocabularyBias_)
        logger_.warning("Custom vocabulary: no usable terms after length/weight guards");
    else if (!decoderJointNoEncProj_ && decoderJointArgmax_)
        logger_.info("Custom vocabulary active: preferring the logits-producing step decoder over the fused-argmax "
                     "(decoder_joint_argmax) asset so emissions can be biased");
}

void StreamingNemotronMultilingualAsrManager::loadDecoderJointForVocabulary() {
    // The folder is recorded by a folder load; loading from a shared set does not record one.
    if (decoderJoint_ || !modelDirectory_) return;
    const auto& folder = *modelDirectory_;
    if (!hasCompiledModelOrPackage(folder, "decoder_joint.mlmodelc", "decoder_joint.mlpackage")) return;
    // Biasing is an extra, so a model that fails to load is logged and must not make setting terms
    // or loading the folder fail.
    try {
        const auto location = compileModelIfNeeded(folder, "decoder_joint.mlmodelc", "decoder_joint.mlpackage");
        // When terms arrive after loading, this model has no output backings and its steps use
        // default prediction options.
        decoderJoint_ = loadLocatedModel(location, mlConfiguration_);
        logger_.info("Loaded decoder_joint for custom vocabulary \u2014 the fused-argmax (B2) path exposes no logits, "
                     "so biased decoding uses B1");
    } catch (const std::exception& failure) {
        logger_.warning("Custom vocabulary: failed to load decoder_joint from " + folder.string() + ": " + failure.what());
    }
}

bool StreamingNemotronMultilingualAsrManager::canApplyVocabularyBias() const {
    Lock lock(mutex_);
    return canApplyVocabularyBiasLocked();
}

// runStepLocked asks this before passing over the arg-max model. A bias alone is not enough:
// without decoder_joint or the bare pair to fall through to, skipping the arg-max model would end
// in its "No decode path" error.
bool StreamingNemotronMultilingualAsrManager::canApplyVocabularyBiasLocked() const {
    return vocabularyBias_ && (decoderJoint_ || (decoder_ && joint_));
}

std::int64_t StreamingNemotronMultilingualAsrManager::biasedArgmax(const coreml::MLMultiArray& logits) {
    Lock lock(mutex_);
    return biasedArgmaxLocked(logits);
}

std::int64_t StreamingNemotronMultilingualAsrManager::biasedArgmaxLocked(const coreml::MLMultiArray& logits) {
    const std::size_t count = logits.count();
    if (count == 0) return 0;
    // Dense single-precision logits are read in place; any other layout element by element.
    const bool inPlace = logits.dataType() == coreml::MLMultiArrayDataType::float32 && logits.isDense();
    const float* data = inPlace ? logits.data<float>() : nullptr;
    const auto at = [&](std::size_t i) { return data ? data[i] : float(logits.value(i)); };
    const std::size_t raw = argmaxOfAll(logits);
    if (!vocabularyBias_) return std::int64_t(raw);
    const auto& candidates = vocabularyBias_->currentCandidates();
    // The leader starts without a boost. If it is a candidate itself, the loop raises this bar,
    // say from 5.0 to 9.5, while the choice stays the same.
    float best = at(raw);
    std::size_t chosen = raw;
    for (const auto& candidate : candidates) {
        // A negative id would become a huge index when cast, and an id past the end would read
        // outside the logits.
        if (candidate.tokenId < 0 || std::size_t(candidate.tokenId) >= count) continue;
        const float score = at(std::size_t(candidate.tokenId)) + candidate.boost;
        if (best < score) {
            best = score;
            chosen = std::size_t(candidate.tokenId);
        }
    }
    // Passes the logits without boosts, so the chosen token's number can be lower than the one it
    // replaced.
    if (chosen != raw) logBiasFlip(std::int64_t(raw), at(raw), std::int64_t(chosen), at(chosen));
    return std::int64_t(chosen);
}

void StreamingNemotronMultilingualAsrManager::logBiasFlip(std::int64_t raw, float rawLogit, std::int64_t chosen,
                                                          float chosenLogit) const {
    // Tested first so that a disabled log costs no piece lookups or formatting.
    if (!NemotronVocabularyBias::biasLogEnabled()) return;
    const auto pieceOf = [&](std::int64_t id) {
        // An id without a piece, or a missing tokenizer, is shown as a question mark.
        const auto piece = tokenizer_ ? tokenizer_->piece(id) : std::nullopt;
        return piece.value_or("?");
    };
    const std::string rawPiece = raw == config_.blankIdx ? "<blank>" : pieceOf(raw);
    const auto line = "bias-flip: '" + rawPiece + "'(" + numberDescription(rawLogit) + ") -> '" + pieceOf(chosen) +
                      "'(" + numberDescription(chosenLogit) + ")\n";
    std::fputs(line.c_str(), stderr);
}

// No value means no bias is active. The list is returned as a copy and follows what was emitted:
// after the pieces "to" and "rv" of Torvik, "ik" is offered beside the fresh start "to".
std::optional<std::vector<NemotronVocabularyBias::Candidate>> StreamingNemotronMultilingualAsrManager::vocabularyCandidates() {
    Lock lock(mutex_);
    if (!vocabularyBias_) return std::nullopt;
    return vocabularyBias_->currentCandidates();
}

}  // namespace velomir
