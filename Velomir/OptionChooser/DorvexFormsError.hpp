#pragma once
// Every failure of the text option chooser with its text: what() is the description; two errors
// are equal when they are the same case with the same payload.
#include <stdexcept>
#include <string>

namespace velomir {

class DorvexFormsError : public std::runtime_error {
public:
    enum class Case { invalidOptionCount, emptyOption, invalidModel, invalidOutput, emptyContext };

    // "DORVEX-FORMS requires 2–32 options; received N."
    static DorvexFormsError invalidOptionCount(std::int64_t received);
    // "DORVEX-FORMS option I is empty."
    static DorvexFormsError emptyOption(std::int64_t index);
    // "Invalid DORVEX-FORMS model: DETAIL"
    static DorvexFormsError invalidModel(const std::string& detail);
    // "Invalid DORVEX-FORMS output: DETAIL"
    static DorvexFormsError invalidOutput(const std::string& detail);
    // "DORVEX-FORMS requires a nonempty context."
    static DorvexFormsError emptyContext();

    Case errorCase() const noexcept { return case_; }
    // The number of invalidOptionCount and emptyOption, else 0.
    std::int64_t number() const noexcept { return number_; }
    // The detail of invalidModel and invalidOutput, else empty.
    const std::string& detail() const noexcept { return detail_; }

    bool operator==(const DorvexFormsError& other) const {
        return case_ == other.case_ && number_ == other.number_ && detail_ == other.detail_;
    }

private:
    DorvexFormsError(Case errorCase, std::int64_t number, std::string detail, const std::string& description)
        : std::runtime_error(description), case_(errorCase), number_(number), detail_(std::move(detail)) {}
    Case case_;
    std::int64_t number_;
    std::string detail_;
};

}  // namespace velomir
