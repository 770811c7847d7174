#pragma once
// The check helpers of the application's self-test suites. A check prints one line to standard
// output in one write: "ok", three blanks and the name when it passed; otherwise "FAIL", a blank,
// the name, and a "got:" and a "want:" line whose values start in the same column. A failed check
// adds 1 to the caller's failure count and never stops the suite.
#include <optional>
#include <string>

namespace foundation {
class MainLoop;
}

namespace quendra::SelfTest {

// Writes `text` to the self-test output as one write.
void print(const std::string& text);

void expectString(const std::string& name, const std::string& got, const std::string& want,
                  int& failures);
void expectBool(const std::string& name, bool got, bool want, int& failures);
// As expectString for a text that may be missing, shown as "nil".
void expectEqual(const std::string& name, const std::optional<std::string>& got,
                 const std::optional<std::string>& want, int& failures);
// As expectString, with every line feed of the two values shown as backslash and "n", so a
// multi-line value fills one printed line.
void expectOneLine(const std::string& name, const std::string& got, const std::string& want,
                   int& failures);

// Runs the main run loop (the process's own by default) for 0.5 s, so work queued on it (timers,
// hides, animations begun) happens before a suite goes on.
void pumpMainRunLoop();
void pumpMainRunLoop(foundation::MainLoop& loop);

// While one exists, the self-test output goes into it instead of standard output, so a suite's
// lines can be read back by the unit tests. Captures nest; suites run one at a time.
class OutputCapture {
public:
    OutputCapture();
    ~OutputCapture();
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;
    const std::string& text() const { return text_; }

private:
    friend void print(const std::string& text);
    std::string text_;
    OutputCapture* outer_;
};

}  // namespace quendra::SelfTest
