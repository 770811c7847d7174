#pragma once
// A small, deterministic mutation fuzzer for unit tests of code that reads outside input (model
// programs, weight files, hub listings, settings, history lines, WAV headers...).
//
//   fuzz::run({validFile, otherValidFile}, [](const std::string& bytes) {
//       try { parse(bytes); } catch (const ParseError&) {}   // the expected refusals
//   });
//
// Every seed runs once as it is, then mutated inputs (bit flips, boundary integers, numbers in
// text made huge or negative, cut, repeated and spliced ranges, dictionary tokens) run until the
// count or the time budget is used up. Anything the body lets escape fails the run naming the
// input; a crash prints the input's number and leaves it in a file, so a failure replays.
//
// The environment makes a run longer or different: QUENDRA_FUZZ_RUNS (inputs per run, replacing
// the test's default), QUENDRA_FUZZ_SECONDS (a time budget, unlimited count), QUENDRA_FUZZ_SEED.
// Outside sanitizer builds the run also caps the process's data size (QUENDRA_FUZZ_MEMORY_MB,
// default 2048), so an input that makes the code ask for gigabytes fails as std::bad_alloc.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fuzz {

struct Options {
    std::size_t runs = 2000;      // mutated inputs after the seeds
    double seconds = 0;           // > 0: run until this budget instead of a count
    std::uint64_t seed = 1;
    std::size_t memoryLimitMB = 2048;
    std::vector<std::string> dictionary;  // tokens worth inserting (keywords, magic numbers)
};

// The options with the environment's overrides applied on top of `defaults`.
Options fromEnvironment(Options defaults);

class Mutator {
public:
    explicit Mutator(std::uint64_t seed, std::vector<std::string> dictionary = {});
    // One to four stacked mutations of `input`; `other` is a second seed for splicing.
    std::string mutate(const std::string& input, const std::string& other);

private:
    std::uint64_t next();
    std::size_t below(std::size_t bound);
    void mutateOnce(std::string& bytes, const std::string& other);

    std::uint64_t state_;
    std::vector<std::string> dictionary_;
};

// Caps the process's data size (RLIMIT_DATA) at what it uses now plus `megabytes` while the
// object lives, so code that asks for more fails with std::bad_alloc instead of taking the
// machine's memory. Does nothing in sanitizer builds, whose shadow memory the cap would starve,
// or when the process already has a lower cap.
class DataSizeLimit {
public:
    explicit DataSizeLimit(std::size_t megabytes);
    ~DataSizeLimit();
    DataSizeLimit(const DataSizeLimit&) = delete;
    DataSizeLimit& operator=(const DataSizeLimit&) = delete;

    bool active() const noexcept { return capped_; }

private:
    std::uint64_t savedSoft_ = 0;
    std::uint64_t savedHard_ = 0;
    bool capped_ = false;
};

// Runs `body` on every seed and then on mutated inputs (see above). Throws std::runtime_error
// naming the input when the body throws, std::bad_alloc included.
void run(const std::vector<std::string>& seeds, const std::function<void(const std::string&)>& body,
         Options options = {});

}  // namespace fuzz
