// A compiled grammar packed as a gzip member (declared in GrammarCompiler.hpp).
#include "tools/tngrammar/GrammarCompiler.hpp"

#include <zlib.h>

namespace tngrammar {

std::string gzipMember(const std::string& payload, const std::string& name) {
    z_stream stream{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer in place of its own.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("zlib could not start");
    // deflateSetHeader keeps only a pointer to the header, which in turn points here, so both must
    // live until deflate has written them. The name has to end in a zero byte.
    std::vector<char> storedName(name.begin(), name.end());
    storedName.push_back('\0');
    gz_header header{};
    header.name = reinterpret_cast<Bytef*>(storedName.data());
    header.os = 3;  // Unix
    deflateSetHeader(&stream, &header);
    std::string compressed(deflateBound(&stream, payload.size()) + 64 + name.size(), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(payload.data()));
    stream.avail_in = static_cast<uInt>(payload.size());
    stream.next_out = reinterpret_cast<Bytef*>(compressed.data());
    stream.avail_out = static_cast<uInt>(compressed.size());
    // The buffer is sized from deflateBound, so one call is meant to finish the stream; anything
    // but Z_STREAM_END counts as failure below.
    const int status = deflate(&stream, Z_FINISH);
    compressed.resize(compressed.size() - stream.avail_out);
    deflateEnd(&stream);
    if (status != Z_STREAM_END) throw std::runtime_error("zlib could not compress " + name);
    return compressed;
}

}  // namespace tngrammar
