#pragma once
// The words of one command line, taken apart the same way by every command of the developer
// driver and by the test hub: options ("--name", "--name VALUE", "--name=VALUE", "-o VALUE")
// anywhere among the words, the other words positional in order; "--" ends the options. A word
// of a dash and a digit ("-5") is positional. Mistakes are UsageErrors naming the word.
//
// A command takes its options first, then its positional words, then calls finish(), which
// refuses whatever is left.
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace commandline {

// A command line that cannot mean anything: the program exits 2 with its text.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The value `text` of the option `name` as a number within [lowest, highest], read in the C
// locale; UsageError for anything else.
double numberOption(const std::string& text, std::string_view name, double lowest, double highest);

class CommandArguments {
public:
    explicit CommandArguments(std::vector<std::string> words);

    // Whether the option was given (as often as it was given); takes it.
    bool flag(std::string_view name);
    // The value of the option's last use; UsageError when its value is missing.
    std::optional<std::string> value(std::string_view name);
    // Every value of a repeatable option, in order.
    std::vector<std::string> values(std::string_view name);

    // The next positional word; UsageError naming `what` when there is none.
    std::string positional(std::string_view what);
    std::optional<std::string> optionalPositional();
    bool empty() const { return words_.empty(); }

    // UsageError naming the first option nobody took, else the first extra word.
    void finish() const;

private:
    struct Word {
        std::string text;
        bool isOption;  // before "--" and shaped as an option
    };
    // The index of the first use of `name` ("--name" or "--name=..."), from `start`.
    std::optional<std::size_t> find(std::string_view name, std::size_t start = 0) const;
    std::vector<Word> words_;
};

}  // namespace commandline
