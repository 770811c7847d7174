// tngrammar SOURCES FOLDER NAME...: writes each named grammar member into FOLDER as the library
// embeds it, a gzip member (with its name in the header) of an OpenFst binary transducer
// compiled from the grammar sources under SOURCES (GrammarCompiler.hpp). A language without a
// source file gets the null grammar, which accepts nothing, so its texts come back unchanged.
#include "tools/tngrammar/GrammarCompiler.hpp"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: tngrammar SOURCES FOLDER NAME...\n";
        return 2;
    }
    try {
        for (int index = 3; index < argc; ++index) {
            const std::string name = argv[index];
            const std::string member = tngrammar::gzipMember(tngrammar::memberPayload(argv[1], name), name);
            const std::string path = std::string(argv[2]) + "/" + name;
            const std::string temporary = path + ".partial";
            {
                std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
                file << member;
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
