/*
 * Prints the self-test's result lines, either into the innermost live OutputCapture or to standard
 * output. Captures nest through one shared pointer: the constructor saves the current capture and
 * installs itself, and the destructor puts the saved one back, so captures must end in the reverse
 * order of their creation.
 */
#include "Sources/Quendra/SelfTest/SelfTest.hpp"

#include <unistd.h>

namespace quendra::SelfTest {
namespace {

OutputCapture*& currentCapture() {
    static OutputCapture* capture = nullptr;
    return capture;
}

void writeToStandardOutput(const std::string& text) {
    const char* data = text.data();
    size_t left = text.size();
    // write may take fewer bytes than asked, so the loop moves on by the bytes taken; a result of
    // 0 or -1 ends the output.
    while (left > 0) {
        ssize_t written = ::write(STDOUT_FILENO, data, left);
        if (written <= 0) return;
        data += written;
        left -= static_cast<size_t>(written);
    }
}

}  // namespace

OutputCapture::OutputCapture() : outer_(currentCapture()) { currentCapture() = this; }
OutputCapture::~OutputCapture() { currentCapture() = outer_; }

void print(const std::string& text) {
    if (OutputCapture* capture = currentCapture()) capture->text_.append(text);
    else writeToStandardOutput(text);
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
