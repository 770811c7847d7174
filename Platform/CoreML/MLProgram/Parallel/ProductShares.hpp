#pragma once
// A product's tiles shared out among the compute pool's threads by their places
// (ComputePool::threadPlace): the result's column strips (a batch's, one product's after
// another's) are cut into as many equal runs as
// the pool has threads (its tiles, strip by strip, when there are fewer strips than threads),
// and the thread in place p multiplies run p, every band of rows of each strip, before it helps
// with the tiles left in the others' runs. Every product of the same width
// is split the same way, so a thread keeps to the same share of the output columns (and of the
// weight's panels) from product to product and from prediction to prediction, where tiles
// claimed in turn by whichever thread came first landed on a different core each time. The
// tiles, and so the results, are the product's own whatever the cores: only which thread runs a
// tile depends on them. A small step's chunks are shared out the same way (ParallelFor.hpp's
// parallelFor), as strips of one band.
#include <cstddef>
#include <functional>

namespace coreml::mlprogram {

// Runs prepare(i) for every i < `preparing` (a product's first phase: its activations quantized
// or its vectors written, claimed by any thread), then tile(t) for every t < strips · bands,
// tile t being band t % bands of strip t / bands, shared out as above; in one parallel region of
// the pool, or on the caller alone when the pool has one thread or there is one tile. `prepare`
// must not throw; when a tile throws, no further tile starts and the first exception reaches the
// caller once the running ones end.
void runShareByPlace(std::size_t preparing, std::size_t strips, std::size_t bands,
                     const std::function<void(std::size_t)>& prepare, const std::function<void(std::size_t)>& tile);

}  // namespace coreml::mlprogram
