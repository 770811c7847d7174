#include "Sources/Quendra/Basics/SelfTestChecks.hpp"

#include "Platform/Foundation/FileIO.hpp"

#include <unistd.h>

namespace quendra::SelfTest {
namespace {

OutputCapture*& currentCapture() {
    static OutputCapture* capture = nullptr;
    return capture;
}

}  // namespace

OutputCapture::OutputCapture() : outer_(currentCapture()) { currentCapture() = this; }
OutputCapture::~OutputCapture() { currentCapture() = outer_; }

void print(const std::string& text) {
    if (OutputCapture* capture = currentCapture()) capture->text_.append(text);
    else foundation::writeAll(STDOUT_FILENO, text);
}

void expectString(const std::string& name, const std::string& got, const std::string& want,
                  int& failures) {
    if (got == want) {
        print("ok   " + name + "\n");
        return;
    }
    ++failures;
    print("FAIL " + name + "\n     got:  " + got + "\n     want: " + want + "\n");
}

void expectBool(const std::string& name, bool got, bool want, int& failures) {
    expectString(name, got ? "true" : "false", want ? "true" : "false", failures);
}

}  // namespace quendra::SelfTest
