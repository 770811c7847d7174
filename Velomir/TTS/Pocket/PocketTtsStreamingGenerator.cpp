/*
 * Runs a synthesis chunk by chunk: prepare and encode the text, prefill a cache with voice and
 * tokens, then step until the chunk ends. The callbacks hand data to each other through locals:
 * step fills stepped from sequence, and emit turns stepped into audio and puts the new latent back
 * into sequence. run also advances rng and the codec state held in pack, so a second call on the
 * same generator would continue from them, not repeat.
 */
#include "Velomir/TTS/Pocket/PocketTtsStreamingGenerator.hpp"

#include "Velomir/TTS/Pocket/PocketTtsInputArrays.hpp"
#include "Velomir/TTS/Pocket/PocketTtsKVCache.hpp"
#include "Velomir/TTS/Pocket/PocketTtsStepLoop.hpp"
#include "Velomir/TTS/Pocket/PocketTtsSynthesizerLog.hpp"
#include "Velomir/TTS/Pocket/PocketTtsTextPreparation.hpp"

namespace velomir::PocketTtsSynthesizer {

void StreamingGenerator::run(FrameSink& sink) {
    const int chunkCount = static_cast<int>(chunks.size());
    for (int index = 0; index < chunkCount; ++index) {
        if (sink.isCancelled()) return;
        const auto& chunk = chunks[static_cast<std::size_t>(index)];
        const auto prepared = prepareText(chunk.text, chunk.isMidSentence, language);
        const std::string number = std::to_string(index + 1);
        logger().info("Stream chunk " + number + "/" + std::to_string(chunkCount) + ": " + quotedForLog(prepared.text));
        const auto ids =
            prepared.text.empty() ? std::vector<std::int64_t>{} : pack.constants.tokenizer.encode(prepared.text);
        // Built anew for each chunk, so no text positions carry over from the previous one;
        // planSteps below needs the position this prefill reaches.
        auto state = prefillKVCache(voiceData, embedTokens(ids, pack.constants), pack.constants.bosBeforeVoice,
                                    *pack.condModel, pack.condLayerKeys, pack.condPrefillModel.get(),
                                    pack.condPrefillLayerKeys, pack.useCondPrefill);
        const auto plan = planSteps(currentPosition(state.positions), chunk.text, prepared.framesAfterEos);
        auto sequence = pack.flowlmLayerKeys.vCacheKeys ? latentArray(pack.constants.bosEmbedding) : startLatentArray();
        FlowLMStepResult stepped;
        runStepLoop(
            plan, sink,
            {.step =
                 [&](int) {
                     stepped = runFlowLMStep(sequence, pack.bosEmb, state, *pack.stepModel, pack.flowlmLayerKeys);
                     return stepped.eosLogit;
                 },
             .emit =
                 [&](int step) {
                     const auto latent = runFlowDecoder(*stepped.transformerOut, *pack.flowModel, rng, temperature);
                     auto samples = runMimiDecoder(latent, pack.mimiState, *pack.mimiModel, pack.mimiKeys);
                     sink.yield({std::move(samples), step, index, chunkCount, std::nullopt});
                     // The latent just decoded is the next step's input; without this line each
                     // step would be fed the start latent again.
                     sequence = latentArray(latent);
                 },
             .endOfSpeech =
                 [&](int step) { logger().info("Stream chunk " + number + " EOS at step " + std::to_string(step)); }});
    }
}

FrameStream makeFrameStream(std::shared_ptr<StreamingGenerator> generator) {
    // The closure owns a shared_ptr, which keeps the generator alive for as long as the stream's
    // callable exists.
    return FrameStream::start([generator = std::move(generator)](FrameSink& sink) { generator->run(sink); });
}

}  // namespace velomir::PocketTtsSynthesizer
