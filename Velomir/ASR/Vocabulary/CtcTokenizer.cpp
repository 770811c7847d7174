/*
 * Turns text into token ids through a shared BPE word tokenizer read from a model folder. load()
 * resolves the default folder and hands it to load(folder), which looks for the tokenizer file
 * before BpeTokenizer reads it. The encoders keep no state of their own: they forward to the BPE
 * tokenizer and differ in the word-start flag.
 */
#include "Velomir/ASR/Vocabulary/CtcTokenizer.hpp"

#include "Velomir/Foundation/DataFolder.hpp"
#include "Velomir/ModelHub/Repo.hpp"

#include <system_error>

namespace velomir {
namespace fs = std::filesystem;

CtcTokenizer::Error::Error(Case errorCase, std::string description, std::exception_ptr underlying)
    : std::runtime_error(std::move(description)), case_(errorCase), underlying_(std::move(underlying)) {}

CtcTokenizer::Error CtcTokenizer::Error::tokenizerNotFound(const fs::path& folder) {
    return {Case::tokenizerNotFound, "tokenizer.json not found at " + folder.string()};
}
CtcTokenizer::Error CtcTokenizer::Error::missingFile(const std::string& name, const fs::path& folder) {
    return {Case::missingFile, "Missing required file '" + name + "' in " + folder.string()};
}
CtcTokenizer::Error CtcTokenizer::Error::initializationFailed(std::exception_ptr underlying,
                                                              const std::string& description) {
    return {Case::initializationFailed, "Failed to initialize HuggingFace tokenizer: " + description,
            std::move(underlying)};
}
CtcTokenizer::Error CtcTokenizer::Error::applicationSupportNotFound() {
    return {Case::applicationSupportNotFound, "Application Support directory not found"};
}

fs::path CtcTokenizer::defaultModelDirectory() {
    try {
        return velomirDataFolder() / "Models" / folderName(Repo::parakeetCtc110m);
    } catch (const DataFolderError&) {
        throw Error::applicationSupportNotFound();
    }
}

std::shared_ptr<const CtcTokenizer> CtcTokenizer::load(const fs::path& folder) {
    std::error_code error;
    // The error_code overload does not throw for a path it cannot examine but returns false, so
    // that case also ends as tokenizerNotFound and not as a filesystem_error.
    if (!fs::exists(folder / BpeTokenizer::fileName, error)) throw Error::tokenizerNotFound(folder);
    try {
        return std::make_shared<const CtcTokenizer>(BpeTokenizer::load(folder));
    } catch (const std::exception& failure) {
        // current_exception() has to be taken inside the handler. It keeps the caught exception
        // with its own type, while what() carries over just its text.
        throw Error::initializationFailed(std::current_exception(), failure.what());
    }
}

std::shared_ptr<const CtcTokenizer> CtcTokenizer::load() { return load(defaultModelDirectory()); }

std::vector<int> CtcTokenizer::encode(std::string_view text) const { return bpeTokenizer_->encodeWord(text, true); }

std::vector<int> CtcTokenizer::encodeWithoutPrefix(std::string_view text) const {
    return bpeTokenizer_->encodeWord(text, false);
}

std::vector<std::vector<int>> CtcTokenizer::encodeVariants(std::string_view text) const {
    auto prefixed = encode(text);
    auto plain = encodeWithoutPrefix(text);
    // Equal encodings are returned once, so a caller that tries every variant does not do the same
    // work twice.
    if (prefixed == plain) return {std::move(prefixed)};
    return {std::move(prefixed), std::move(plain)};
}

}  // namespace velomir
