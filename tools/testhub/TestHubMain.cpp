// quendra-testhub FOLDER: the whole transcription and dictation road without the public hub, for
// developers. Writes the generated recognizer (both versions), voice-detector, diarizer and
// natural-voice sets into FOLDER/hub as the hub lays out its repositories, and a recording of
// scripted speech ("Hello world again.") as FOLDER/talk.wav, in tones that decode from the file
// and, played into a microphone, in a dictation; then serves FOLDER/hub on 127.0.0.1 until
// standard input ends or the process is interrupted. The first line printed is the address to
// give QUENDRA_MODELS.
#include "Platform/AVFoundation/WAVFileWriter.hpp"
#include "Velomir/ASR/Parakeet/testdata/ScriptedRecognizerSet.hpp"
#include "Velomir/ModelHub/Repo.hpp"
#include "tools/mlbundle/DiarizerBundles.hpp"
#include "tools/mlbundle/PocketBundles.hpp"
#include "tools/testhub/TestHub.hpp"

#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>

namespace {

using velomir::testing::Slot;

void writeRecording(const std::filesystem::path& file) {
    const auto samples =
        velomir::testing::scriptedToneSamples({Slot::hel, Slot::lo, Slot::world, Slot::again, Slot::fullStop});
    avfoundation::WAVFileWriter writer(file, 16000, 1, avfoundation::WAVFileWriter::SampleFormat::float32);
    writer.write(samples);
    writer.close();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: quendra-testhub FOLDER\n";
        return 2;
    }
    try {
        const std::filesystem::path folder = std::filesystem::absolute(argv[1]);
        const auto hub = folder / "hub";
        velomir::testing::writeDictationRepositories(hub);
        mlbundle::writeDiarizerBundles(hub / velomir::remotePath(velomir::Repo::diarizer));
        mlbundle::writePocketBundles(hub / velomir::remotePath(velomir::Repo::pocketTts));
        writeRecording(folder / "talk.wav");
        testhub::TestHub server(hub);
        std::cout << server.baseURL() << "\n"
                  << "Serving the generated models from " << hub.string() << " until standard input ends.\n"
                  << "Try, with a models folder of its own so the real one is left alone:\n"
                  << "  XDG_DATA_HOME=" << (folder / "data").string() << " QUENDRA_MODELS=" << server.baseURL()
                  << " scripts/quendra --transcribe " << (folder / "talk.wav").string() << std::endl;
        ::signal(SIGPIPE, SIG_IGN);
        for (int c; (c = std::getchar()) != EOF;) {}
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "quendra-testhub: " << error.what() << "\n";
        return 1;
    }
}
