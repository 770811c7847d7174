#pragma once
// One step's work split across cores: chunks of a range run on the process's compute pool, shared
// out by the pool threads' places (ProductShares.hpp).
#include <cstddef>
#include <functional>

namespace coreml::mlprogram {

// Runs body(begin, end) over [0, count) in chunks of `grain`, on the process's compute pool when
// there are at least kFewestSharedChunks chunks, else on the caller alone. The small steps size
// their grains by kSmallStepElementsPerTask, and a region costs from a microsecond (its workers
// still watching for their next job) to some tens (asleep) to open and join (bench_compute_pool),
// so from four chunks on a job gains from the pool: the
// elementwise steps, norms, transposes, splits and casts of one 188-frame window ([188, 1024], 24
// chunks) run on all the pool's threads, a second's window (13 frames, two chunks) on the caller.
// On the pool each thread first takes a run of consecutive chunks of its own, by its place
// (ProductShares.hpp), and then helps with the others' runs: the steps that follow one another
// over a window's rows cut them alike, so a thread mostly reads rows that it wrote itself a step
// before, from its own core's caches, where chunks claimed in turn sent most rows from one core to
// another between steps (the layer's small steps took about a tenth longer). Chunks are fixed by
// `grain` alone, so results never depend on the core count. A chunk may fail the operation: no
// further chunks start and the error reaches the caller once the running ones end.
inline constexpr std::size_t kFewestSharedChunks = 4;
// The elements a task of a small step handles (an elementwise step's, a norm's, a copy's): eight
// rows of a window of the recognizer's width, some microseconds of work.
inline constexpr std::size_t kSmallStepElementsPerTask = std::size_t(1) << 13;
void parallelFor(std::size_t count, std::size_t grain,
                 const std::function<void(std::size_t begin, std::size_t end)>& body);
// As parallelFor, for chunks each worth a core of its own however few they are (a product's
// tiles, a recurrence's directions): on the compute pool whenever there are two or more.
void parallelForLargeChunks(std::size_t count, std::size_t grain,
                            const std::function<void(std::size_t begin, std::size_t end)>& body);

}  // namespace coreml::mlprogram
