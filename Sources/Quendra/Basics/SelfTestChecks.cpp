/*
 * Compares a got and a wanted value, prints the outcome and counts failures in the caller's
 * variable. The four expect functions decide pass or fail on the real values and hand report
 * separate display texts. Output goes through print, which picks the innermost live OutputCapture
 * or, without one, standard output.
 */
#include "Sources/Quendra/Basics/SelfTestChecks.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/RunLoop.hpp"

#include <unistd.h>

namespace quendra::SelfTest {
namespace {

// Returned by reference so that the capture's constructor and destructor can replace the pointer;
// null means no capture is active.
OutputCapture*& currentCapture() {
    static OutputCapture* capture = nullptr;
    return capture;
}

std::string escapingLineFeeds(const std::string& text) {
    std::string shown;
    for (char c : text) shown += c == '\n' ? std::string("\\n") : std::string(1, c);
    return shown;
}

void report(const std::string& name, bool passed, const std::string& shownGot, const std::string& shownWant,
            int& failures) {
    if (passed) {
        print("ok   " + name + "\n");
        return;
    }
    ++failures;
    print("FAIL " + name + "\n     got:  " + shownGot + "\n     want: " + shownWant + "\n");
}

}  // namespace

// Each capture remembers the one it displaces and puts it back when destroyed, so captures must
// end in reverse order of their creation. An outer one receives nothing while an inner one lives.
OutputCapture::OutputCapture() : outer_(currentCapture()) { currentCapture() = this; }
OutputCapture::~OutputCapture() { currentCapture() = outer_; }

void print(const std::string& text) {
    if (OutputCapture* capture = currentCapture()) capture->text_.append(text);
    else foundation::writeAll(STDOUT_FILENO, text);
}

void expectString(const std::string& name, const std::string& got, const std::string& want,
                  int& failures) {
    report(name, got == want, got, want, failures);
}

void expectBool(const std::string& name, bool got, bool want, int& failures) {
    expectString(name, got ? "true" : "false", want ? "true" : "false", failures);
}

void expectEqual(const std::string& name, const std::optional<std::string>& got,
                 const std::optional<std::string>& want, int& failures) {
    // The optionals themselves are compared; "nil" is only filled in for display.
    report(name, got == want, got.value_or("nil"), want.value_or("nil"), failures);
}

void expectOneLine(const std::string& name, const std::string& got, const std::string& want,
                   int& failures) {
    report(name, got == want, escapingLineFeeds(got), escapingLineFeeds(want), failures);
}

void pumpMainRunLoop() { pumpMainRunLoop(foundation::RunLoop::main()); }

void pumpMainRunLoop(foundation::MainLoop& loop) { loop.runFor(0.5); }

}  // namespace quendra::SelfTest
