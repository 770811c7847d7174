#pragma once
// The CTC keyword model's tokenizer: the BPE word tokenizer of the model's folder, with the
// folder it lies in by default and its load failures in an error of its own.
#include "Velomir/Foundation/BpeTokenizer.hpp"

#include <exception>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velomir {

class CtcTokenizer {
public:
    class Error : public std::runtime_error {
    public:
        enum class Case { tokenizerNotFound, missingFile, initializationFailed, applicationSupportNotFound };
        static Error tokenizerNotFound(const std::filesystem::path& folder);
        static Error missingFile(const std::string& name, const std::filesystem::path& folder);
        static Error initializationFailed(std::exception_ptr underlying, const std::string& description);
        static Error applicationSupportNotFound();

        Case errorCase() const noexcept { return case_; }
        // The error of the word tokenizer's load (initializationFailed only).
        const std::exception_ptr& underlying() const noexcept { return underlying_; }

    private:
        Error(Case errorCase, std::string description, std::exception_ptr underlying = nullptr);
        Case case_;
        std::exception_ptr underlying_;
    };

    // Application Support/Velomir/Models/parakeet-ctc-110m-coreml, the 110M model's folder,
    // whatever variant is in use. Throws Error (applicationSupportNotFound).
    static std::filesystem::path defaultModelDirectory();

    // Reads `folder`/tokenizer.json. Throws Error: tokenizerNotFound naming the folder, or
    // initializationFailed wrapping whatever the word tokenizer's load threw.
    static std::shared_ptr<const CtcTokenizer> load(const std::filesystem::path& folder);
    static std::shared_ptr<const CtcTokenizer> load();

    explicit CtcTokenizer(std::shared_ptr<const BpeTokenizer> bpeTokenizer) : bpeTokenizer_(std::move(bpeTokenizer)) {}

    const BpeTokenizer& bpeTokenizer() const noexcept { return *bpeTokenizer_; }

    // The ids of `text` with the word-start mark in front, and without it.
    std::vector<int> encode(std::string_view text) const;
    std::vector<int> encodeWithoutPrefix(std::string_view text) const;
    // Both encodings, prefixed first; one when they are the same.
    std::vector<std::vector<int>> encodeVariants(std::string_view text) const;

private:
    std::shared_ptr<const BpeTokenizer> bpeTokenizer_;
};

}  // namespace velomir
