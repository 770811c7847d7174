// tngrammar FOLDER NAME...: writes each named grammar member into FOLDER as the library embeds
// it, a gzip member (with its name in the header) of an OpenFst binary transducer. Each is a
// single state with no arcs, accepting nothing, so the library's normalizers hand every text back
// unchanged until grammars of substance take their place. Built as C++17 with OpenFst.
#include <fst/vector-fst.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::string nullGrammar() {
    fst::StdVectorFst grammar;
    grammar.SetStart(grammar.AddState());
    std::ostringstream binary;
    if (!grammar.Write(binary, fst::FstWriteOptions("null"))) throw std::runtime_error("OpenFst could not write");
    return binary.str();
}

std::string gzipMember(const std::string& payload, const std::string& name) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("zlib could not start");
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
    const int status = deflate(&stream, Z_FINISH);
    compressed.resize(compressed.size() - stream.avail_out);
    deflateEnd(&stream);
    if (status != Z_STREAM_END) throw std::runtime_error("zlib could not compress " + name);
    return compressed;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: tngrammar FOLDER NAME...\n";
        return 2;
    }
    try {
        const std::string payload = nullGrammar();
        for (int index = 2; index < argc; ++index) {
            const std::string name = argv[index];
            const std::string path = std::string(argv[1]) + "/" + name;
            const std::string temporary = path + ".partial";
            {
                std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
                file << gzipMember(payload, name);
                if (!file.flush()) throw std::runtime_error("cannot write " + temporary);
            }
            if (std::rename(temporary.c_str(), path.c_str()) != 0) throw std::runtime_error("cannot rename " + temporary);
        }
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "tngrammar: " << error.what() << "\n";
        return 1;
    }
}
