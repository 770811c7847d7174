/*
 * Feeds a test body its seed inputs and then mutated copies of them, and makes a failing input
 * replayable. run() holds a RunGuard, which installs the crash hooks and the memory cap, while a
 * Mutator derives each new input from two seeds. Before the body sees an input, run() publishes it
 * in the global crashRecord, the one thing a crash hook can reach. A crash therefore leaves
 * through saveCrashingInput(), and a std::exception through the same function and then a
 * std::runtime_error. The mutated bytes depend on every earlier draw, so replaying input N means
 * starting over with the same seeds, dictionary and seed number.
 */
#include "tools/fuzz/Fuzz.hpp"
#include "Platform/Foundation/Clock.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <stdexcept>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define QUENDRA_FUZZ_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Nested because a preprocessor without __has_feature could not parse the call in a combined
// condition.
#define QUENDRA_FUZZ_SANITIZED 1
#endif
#endif
#ifdef QUENDRA_FUZZ_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

namespace fuzz {
namespace {

// Accepts a whole unsigned decimal only: "500" gives 500, while "12x", "-5" and a value beyond 64
// bits give nothing, so the caller's default stays.
std::optional<std::uint64_t> environmentNumber(const char* name) {
    const char* text = std::getenv(name);
    if (!text || !*text) return std::nullopt;
    std::uint64_t value = 0;
    const char* end = text + std::strlen(text);
    auto [stop, error] = std::from_chars(text, end, value);
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
}

// What a crash handler may touch: fixed buffers, filled before each input runs.
struct CrashRecord {
    std::array<char, 4096> path{};
    std::array<char, 4096 + 160> line{};  // room for the whole path
    // Not owned: points at the string inside run() that the body is reading.
    const std::string* input = nullptr;
};
CrashRecord crashRecord;

// Runs inside a signal handler as well as from run()'s catch blocks, so it formats and allocates
// nothing: the heap may be broken or its lock held at that moment.
void saveCrashingInput() {
    if (crashRecord.line[0]) {
        [[maybe_unused]] auto written = ::write(2, crashRecord.line.data(), std::strlen(crashRecord.line.data()));
    }
    if (!crashRecord.input || !crashRecord.path[0]) return;
    int fd = ::open(crashRecord.path.data(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return;
    const char* data = crashRecord.input->data();
    std::size_t left = crashRecord.input->size();
    // write() may take only part of the data, so the loop goes on from where it stopped. An empty
    // input still leaves an empty file.
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n <= 0) break;
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    ::close(fd);
}

#ifndef QUENDRA_FUZZ_SANITIZED
void onCrashSignal(int signal) {
    saveCrashingInput();
    // With the default action back, raise() ends the process by the original signal instead of
    // entering this handler again.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}
#endif

#ifndef QUENDRA_FUZZ_SANITIZED
rlim_t currentDataBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The kernel gives the figure in kB after the 7 characters of "VmData:", so "VmData: 2048
        // kB" becomes 2097152 bytes.
        if (line.rfind("VmData:", 0) == 0) return std::strtoull(line.c_str() + 7, nullptr, 10) * 1024;
    }
    return 0;
}
#endif

// Installs the crash report for the length of a run, and the data-size cap outside sanitizers.
class RunGuard {
public:
    explicit RunGuard(std::size_t memoryLimitMB) {
#ifdef QUENDRA_FUZZ_SANITIZED
        __sanitizer_set_death_callback(saveCrashingInput);
#else
        // Pushed in kSignals order, since the destructor pairs the two by index.
        for (int signal : kSignals) previous_.push_back(std::signal(signal, onCrashSignal));
#endif
        if (memoryLimitMB > 0) limit_.emplace(memoryLimitMB);
    }
    ~RunGuard() {
        // Lifted by hand, because the member itself would be destroyed only after this body has
        // run.
        limit_.reset();
#ifdef QUENDRA_FUZZ_SANITIZED
        __sanitizer_set_death_callback(nullptr);
#else
        for (std::size_t i = 0; i < previous_.size(); ++i) std::signal(kSignals[i], previous_[i]);
#endif
        // Emptied so that a crash before the next run's first input does not report an old one.
        crashRecord.input = nullptr;
        crashRecord.line[0] = 0;
    }
    RunGuard(const RunGuard&) = delete;
    RunGuard& operator=(const RunGuard&) = delete;

private:
#ifndef QUENDRA_FUZZ_SANITIZED
    static constexpr std::array<int, 5> kSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
    std::vector<void (*)(int)> previous_;
#endif
    // Empty when the limit is 0, which means no cap.
    std::optional<DataSizeLimit> limit_;
};

constexpr std::array<std::int64_t, 14> kBoundaryIntegers{
    0, 1, -1, 2, 16, 64, 127, 128, 255, 0x7fff, 0xffff, 0x7fffffff, static_cast<std::int64_t>(0xffffffffLL),
    static_cast<std::int64_t>(0x7fffffffffffffffLL)};
constexpr std::array<const char*, 10> kBoundaryNumberTexts{
    "0", "-1", "65536", "4294967296", "9223372036854775807", "18446744073709551616",
    "1e308", "-1e309", "nan", "99999999999999999999"};

}  // namespace

DataSizeLimit::DataSizeLimit(std::size_t megabytes) {
#ifdef QUENDRA_FUZZ_SANITIZED
    (void)megabytes;
#else
    rlimit saved{};
    if (::getrlimit(RLIMIT_DATA, &saved) != 0) return;
    // Counted from present use: a process holding 100 MB with a limit of 2048 is capped at 2148
    // MB.
    const rlim_t wanted = currentDataBytes() + static_cast<rlim_t>(megabytes) * 1024 * 1024;
    if (saved.rlim_cur != RLIM_INFINITY && wanted >= saved.rlim_cur) return;
    rlimit capped = saved;
    // Only the soft limit drops. Lowering the hard one too would keep an unprivileged process from
    // raising it again in the destructor.
    capped.rlim_cur = wanted;
    capped_ = ::setrlimit(RLIMIT_DATA, &capped) == 0;
    savedSoft_ = saved.rlim_cur;
    savedHard_ = saved.rlim_max;
#endif
}

DataSizeLimit::~DataSizeLimit() {
#ifndef QUENDRA_FUZZ_SANITIZED
    if (!capped_) return;
    const rlimit saved{static_cast<rlim_t>(savedSoft_), static_cast<rlim_t>(savedHard_)};
    ::setrlimit(RLIMIT_DATA, &saved);
#endif
}

Options fromEnvironment(Options defaults) {
    if (auto runs = environmentNumber("QUENDRA_FUZZ_RUNS")) defaults.runs = *runs;
    if (auto seconds = environmentNumber("QUENDRA_FUZZ_SECONDS")) defaults.seconds = static_cast<double>(*seconds);
    if (auto seed = environmentNumber("QUENDRA_FUZZ_SEED")) defaults.seed = *seed;
    if (auto memory = environmentNumber("QUENDRA_FUZZ_MEMORY_MB")) defaults.memoryLimitMB = *memory;
    return defaults;
}

// The arithmetic wraps modulo 2^64, and the odd multiplier gives different seeds different
// starting states.
Mutator::Mutator(std::uint64_t seed, std::vector<std::string> dictionary)
    : state_(seed * 0x9E3779B97F4A7C15ULL + 0x632BE59BD9B4E019ULL), dictionary_(std::move(dictionary)) {}

std::uint64_t Mutator::next() {
    // splitmix64: small, fast and the same on every machine.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// Gives 0 to bound - 1, and 0 for a bound of 0, so an index drawn for an empty string still needs
// its own check.
std::size_t Mutator::below(std::size_t bound) { return bound == 0 ? 0 : static_cast<std::size_t>(next() % bound); }

std::string Mutator::mutate(const std::string& input, const std::string& other) {
    std::string bytes = input;
    std::size_t count = 1 + below(4);
    for (std::size_t i = 0; i < count; ++i) mutateOnce(bytes, other);
    return bytes;
}

// Applies one of ten mutations. One that cannot apply, such as a bit flip on empty bytes, leaves
// them as they are without drawing another. position(1) may also return the size, which lets an
// insertion land at the end.
void Mutator::mutateOnce(std::string& bytes, const std::string& other) {
    auto position = [&](std::size_t extra = 0) { return below(bytes.size() + extra); };
    switch (below(10)) {
    case 0:  // flip one bit
        if (!bytes.empty()) bytes[position()] ^= static_cast<char>(1u << below(8));
        break;
    case 1:  // a boundary byte
        if (!bytes.empty()) bytes[position()] = static_cast<char>(std::array<int, 6>{0, 1, 0x7f, 0x80, 0xfe, 0xff}[below(6)]);
        break;
    case 2: {  // a boundary integer of 1, 2, 4 or 8 bytes, little-endian
        std::size_t width = std::size_t{1} << below(4);
        if (bytes.size() < width) break;
        std::int64_t value = kBoundaryIntegers[below(kBoundaryIntegers.size())];
        if (below(2)) value = -value;
        // The last start that still fits is included: 10 bytes and a width of 4 give 0 to 6.
        std::size_t at = below(bytes.size() - width + 1);
        // Keeps the low bytes of the value: 0x7fff at width 2 is written as ff 7f, at width 1 as
        // ff.
        for (std::size_t b = 0; b < width; ++b) bytes[at + b] = static_cast<char>((static_cast<std::uint64_t>(value) >> (8 * b)) & 0xff);
        break;
    }
    case 3: {  // a number written in text made extreme
        std::vector<std::size_t> starts;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            bool digit = bytes[i] >= '0' && bytes[i] <= '9';
            // Only the first digit of a run counts: "a12b3" gives 1 and 4. A sign is not part of
            // the run, so "-5" can become "--1".
            if (digit && (i == 0 || bytes[i - 1] < '0' || bytes[i - 1] > '9')) starts.push_back(i);
        }
        if (starts.empty()) break;
        std::size_t at = starts[below(starts.size())];
        std::size_t end = at;
        while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9') ++end;
        bytes.replace(at, end - at, kBoundaryNumberTexts[below(kBoundaryNumberTexts.size())]);
        break;
    }
    case 4: {  // cut a range
        if (bytes.empty()) break;
        std::size_t at = position();
        // Removes 1 to 64 bytes, never reaching past the end.
        bytes.erase(at, 1 + below(std::min<std::size_t>(bytes.size() - at, 64)));
        break;
    }
    case 5: {  // repeat a range
        if (bytes.empty()) break;
        std::size_t at = position();
        std::size_t length = 1 + below(std::min<std::size_t>(bytes.size() - at, 64));
        std::string piece = bytes.substr(at, length);
        std::size_t times = 1 + below(8);
        std::string repeated;
        for (std::size_t t = 0; t < times; ++t) repeated += piece;
        // The original range stays, and its 1 to 8 copies go in anywhere, not necessarily beside
        // it.
        bytes.insert(position(1), repeated);
        break;
    }
    case 6: {  // random bytes
        std::size_t length = 1 + below(8);
        std::string piece;
        for (std::size_t i = 0; i < length; ++i) piece.push_back(static_cast<char>(next() & 0xff));
        bytes.insert(position(1), piece);
        break;
    }
    case 7:  // a dictionary token
        if (!dictionary_.empty()) bytes.insert(position(1), dictionary_[below(dictionary_.size())]);
        break;
    case 8: {  // splice with the other seed
        if (other.empty()) break;
        std::size_t from = below(other.size());
        // Joins a prefix, possibly empty, to a non-empty tail: "abcd" cut at 2 and "wxyz" from 1
        // give "abxyz".
        bytes = bytes.substr(0, position(1)) + other.substr(from);
        break;
    }
    default:  // truncate
        // The new length is below the old one and may be 0.
        if (!bytes.empty()) bytes.resize(position());
        break;
    }
}

void run(const std::vector<std::string>& seeds, const std::function<void(const std::string&)>& body, Options options) {
    if (seeds.empty()) throw std::invalid_argument("fuzz::run needs at least one seed");
    RunGuard guard(options.memoryLimitMB);
    std::string crashPath = (std::filesystem::temp_directory_path() / ("quendra-fuzz-crash-" + std::to_string(::getpid()) + ".bin")).string();
    // The strict comparison leaves room for the terminating zero, copied by the + 1.
    if (crashPath.size() < crashRecord.path.size()) std::memcpy(crashRecord.path.data(), crashPath.c_str(), crashPath.size() + 1);

    Mutator mutator(options.seed, options.dictionary);
    auto started = std::chrono::steady_clock::now();
    auto elapsed = [&] { return foundation::secondsSince(started); };
    std::string input;
    auto runOne = [&](std::size_t number) {
        crashRecord.input = &input;
        // Formatted before the body runs, because the crash hook can only write out finished text.
        std::snprintf(crashRecord.line.data(), crashRecord.line.size(),
                      "fuzz: crashed on input %zu (seed %llu); input saved to %s\n", number,
                      static_cast<unsigned long long>(options.seed), crashRecord.path.data());
        try {
            body(input);
        } catch (const std::bad_alloc&) {
            // std::bad_alloc derives from std::exception, so its handler must come first. The
            // input is saved before the message is built, which itself needs memory.
            saveCrashingInput();
            throw std::runtime_error("fuzz: input " + std::to_string(number) + " made the code ask for more memory than " +
                                     std::to_string(options.memoryLimitMB) + " MB (saved to " + crashPath + ")");
        } catch (const std::exception& error) {
            saveCrashingInput();
            throw std::runtime_error("fuzz: input " + std::to_string(number) + " let an error escape: " + error.what() +
                                     " (saved to " + crashPath + ")");
        }
    };
    // Seeds and mutated inputs share one numbering: with 3 seeds, the first mutated input is
    // number 3.
    std::size_t number = 0;
    for (const auto& seed : seeds) {
        input = seed;
        runOne(number++);
    }
    // The time budget is checked only between inputs, so a slow body can overrun it, and the seeds
    // have run whatever it is.
    for (std::size_t i = 0; options.seconds > 0 ? elapsed() < options.seconds : i < options.runs; ++i) {
        // Mutations start from an original seed each time and do not pile up from one input to the
        // next.
        const std::string& base = seeds[i % seeds.size()];
        // The partner moves on after each full round of bases: with 3 seeds, inputs 0 to 2 splice
        // with seed 1 and inputs 3 to 5 with seed 2. A lone seed is its own partner.
        const std::string& other = seeds[(i / seeds.size() + 1) % seeds.size()];
        input = mutator.mutate(base, other);
        runOne(number++);
    }
}

}  // namespace fuzz
