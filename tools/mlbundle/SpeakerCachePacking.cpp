/*
 * Adds to a graph the ops that pack the valid speaker-cache rows, the valid FIFO rows and the
 * chunk's rows into one gap-free sequence. The three buffers are joined at full capacity, and a
 * computed index then gathers the rows in packed order, so the shapes stay fixed while the lengths
 * vary at run time.
 */
#include "tools/mlbundle/SpeakerCachePacking.hpp"

#include <vector>

namespace mlbundle {

// Returns the name of the packed [rows, dims] value. The names of the ops and constants are fixed,
// so a second call on the same builder would repeat them.
std::string packSpeakerCacheSequence(BundleBuilder& b, const SpeakerCacheSequence& q) {
    const std::int64_t cache = q.cache, fifo = q.fifoCapacity, frames = q.frames, rows = cache + fifo + frames;
    auto cacheRows = b.op("reshape", {{"x", q.spkcache}, {"shape", b.integers("cache_rows_shape", {cache, q.dims})}},
                          {"cache_rows", DataType::float32, {cache, q.dims}});
    auto fifoRows = b.op("reshape", {{"x", q.fifo}, {"shape", b.integers("fifo_rows_shape", {fifo, q.dims})}},
                         {"fifo_rows", DataType::float32, {fifo, q.dims}});
    auto chunkRows = b.op("reshape", {{"x", q.chunk}, {"shape", b.integers("chunk_rows_shape", {frames, q.dims})}},
                          {"chunk_rows", DataType::float32, {frames, q.dims}});
    auto all = b.op("concat", {{"values", std::vector<std::string>{cacheRows, fifoRows, chunkRows}}, {"axis", b.integer("row_axis", 0)},
                               {"interleave", b.flag("rows_no_interleave", false)}},
                    {"all_rows", DataType::float32, {rows, q.dims}});
    auto row = b.op("range_1d", {{"start", b.integer("row_start", 0)}, {"end", b.integer("row_end", rows)}, {"step", b.integer("row_step", 1)}},
                    {"row", DataType::int32, {rows}});
    // The counts are held to the buffers' capacities before any index is derived from them.
    auto cached = b.op("minimum", {{"x", q.spkcacheLengths}, {"y", b.integer("cache_capacity", cache)}}, {"cached", DataType::int32, {1}});
    auto queued = b.op("minimum", {{"x", q.fifoLengths}, {"y", b.integer("fifo_capacity", fifo)}}, {"queued", DataType::int32, {1}});
    auto remembered = b.op("add", {{"x", cached}, {"y", queued}}, {"remembered", DataType::int32, {1}});
    auto inCache = b.op("less", {{"x", row}, {"y", cached}}, {"in_cache", DataType::boolean, {rows}});
    auto inFifo = b.op("less", {{"x", row}, {"y", remembered}}, {"in_fifo", DataType::boolean, {rows}});
    // A row's place within its block is its distance from the block's packed start, moved to where
    // the block starts in the joined table. With cache 4, FIFO 3, 2 frames and lengths 1 and 2,
    // row 1 reads 1 - 1 + 4 = 4 and row 3 reads 3 - 3 + 7 = 7.
    auto fifoOffset = b.op("sub", {{"x", row}, {"y", cached}}, {"fifo_offset", DataType::int32, {rows}});
    auto fifoIndex = b.op("add", {{"x", fifoOffset}, {"y", b.integer("fifo_base", cache)}}, {"fifo_index", DataType::int32, {rows}});
    auto chunkOffset = b.op("sub", {{"x", row}, {"y", remembered}}, {"chunk_offset", DataType::int32, {rows}});
    auto chunkIndex = b.op("add", {{"x", chunkOffset}, {"y", b.integer("chunk_base", cache + fifo)}}, {"chunk_index", DataType::int32, {rows}});
    auto notCache = b.op("select", {{"cond", inFifo}, {"a", fifoIndex}, {"b", chunkIndex}}, {"not_cache_index", DataType::int32, {rows}});
    // Cache rows satisfy both comparisons, so this outer select must decide on them first.
    auto packed = b.op("select", {{"cond", inCache}, {"a", row}, {"b", notCache}}, {"packed_index", DataType::int32, {rows}});
    // In the same example rows 5 .. 8 would ask for 9 .. 12 in a table of 9 rows; they are held to
    // 8 and repeat the last chunk row, so only the first cached + queued + frames rows are
    // meaningful.
    auto bounded = b.op("minimum", {{"x", packed}, {"y", b.integer("last_row", rows - 1)}}, {"bounded_index", DataType::int32, {rows}});
    return b.op("gather", {{"x", all}, {"indices", bounded}, {"axis", b.integer("gather_axis", 0)}},
                {"packed_rows", DataType::float32, {rows, q.dims}});
}

}  // namespace mlbundle
