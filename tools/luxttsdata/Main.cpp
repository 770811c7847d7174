// quendra-luxtts-data FOLDER: writes the LuxTTS G2P data files the package ships into FOLDER.
#include "tools/luxttsdata/LuxTtsData.hpp"

#include <exception>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: quendra-luxtts-data FOLDER\n";
        return 2;
    }
    try {
        luxttsdata::writeResources(argv[1]);
    } catch (const std::exception& error) {
        std::cerr << "quendra-luxtts-data: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
