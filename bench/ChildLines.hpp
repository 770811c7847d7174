#pragma once
// A reference program a benchmark runs beside its own code (an ONNX Runtime session in a Python
// script of bench/onnx), spoken to line by line: requests written to its standard input, each
// answered by a line of its standard output.
#include "Platform/Foundation/Process.hpp"

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace bench {

class ChildLines {
public:
    // `arguments[0]` is the program; `name` names it in errors, `hint` says there what it needs.
    ChildLines(const std::vector<std::string>& arguments, std::string name, std::string hint)
        : child_(arguments), name_(std::move(name)), hint_(std::move(hint)) {}

    void write(const std::string& text) {
        if (!child_.write(text)) throw std::runtime_error(name_ + " stopped reading");
    }

    // The child's next line of output. It answers only when a run has ended, so polling every
    // millisecond costs the machine nothing that either side's timing sees.
    std::string line() {
        for (;;) {
            if (const auto end = pending_.find('\n'); end != std::string::npos) {
                std::string text = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                return text;
            }
            std::string got = child_.readAvailable();
            if (!got.empty()) {
                pending_ += got;
                continue;
            }
            if (child_.exitResult()) throw std::runtime_error(name_ + " ended (" + hint_ + "); see its errors above");
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

private:
    foundation::ChildProcess child_;
    std::string name_, hint_;
    std::string pending_;
};

}  // namespace bench
