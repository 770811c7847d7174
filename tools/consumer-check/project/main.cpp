// Transcribes an audio file with the installed speech package. The first run downloads the
// recognizer into ~/.local/share/Velomir/Models (from REGISTRY_URL when set).
#include <Velomir/Velomir.hpp>

#include <iostream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: velomir-consumer AUDIO_FILE\n";
        return 2;
    }
    try {
        velomir::AsrManager recognizer;
        recognizer.initialize(velomir::AsrModels::downloadAndLoad(std::nullopt, std::nullopt,
                                                                  velomir::AsrModelVersion::v3));
        auto state = velomir::TdtDecoderState::make(recognizer.decoderLayerCount());
        std::cout << recognizer.transcribeURL(argv[1], state).text << "\n";
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "velomir-consumer: " << error.what() << "\n";
        return 1;
    }
}
