/*
 * Maps the dictionary files, checks their sizes against their headers, and then answers queries by
 * reading fields straight out of the mapped bytes. A lookup walks the double array over the text's
 * bytes, unpacks each value it finds into a run of token records, and returns entries whose
 * featureOffset can be passed to features. Validation comes before any offset is derived, since
 * the section offsets are computed from header sizes. Nothing is written after construction.
 */
#include "Velomir/TTS/Japanese/JapaneseMecabDictionary.hpp"

#include "Platform/Foundation/LittleEndian.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneError.hpp"

namespace velomir {
namespace {

constexpr uint64_t kHeaderSize = 72;
// One 4-byte word for each code point below 0xFFFF, the same limit charInfo applies to its index.
constexpr uint64_t kCharMapBytes = 4 * 65535;

// A read past the end gives 0 instead of failing. Callers rely on this for indices taken from file
// contents, which validation does not check one by one.
uint16_t u16At(const foundation::MappedData& data, uint64_t offset) {
    if (offset + 2 > data.size()) return 0;
    return foundation::littleEndian<uint16_t>(reinterpret_cast<const unsigned char*>(data.bytes()) + offset);
}

uint32_t u32At(const foundation::MappedData& data, uint64_t offset) {
    if (offset + 4 > data.size()) return 0;
    return foundation::littleEndian<uint32_t>(reinterpret_cast<const unsigned char*>(data.bytes()) + offset);
}

std::string decoded(std::string_view bytes) { return unicode::utf8(unicode::codePoints(bytes)); }

[[noreturn]] void refuseDictionary(const std::string& reason) { throw KokoroAneError::modelNotLoaded(reason); }

// The order decides which reason is reported: length first, so the header fields can be read, then
// version, then the sections.
void validateLexicon(const foundation::MappedData& data, std::string_view name) {
    const std::string prefix = "MeCab dictionary " + std::string(name);
    if (data.size() < kHeaderSize) refuseDictionary(prefix + " is truncated");
    if (uint32_t version = u32At(data, 4); version != 102)
        refuseDictionary(prefix + " has version " + std::to_string(version) + ", expected 102");
    // Section sizes are in bytes. Double array units take 8 and token records 16, so 24 token
    // bytes are refused under the same reason as an empty section.
    const uint64_t darts = u32At(data, 24), tokens = u32At(data, 28), features = u32At(data, 32);
    if (u32At(data, 12) == 0 || u32At(data, 16) == 0 || u32At(data, 20) == 0 || darts == 0 || tokens == 0 ||
        features == 0 || darts % 8 != 0 || tokens % 16 != 0)
        refuseDictionary(prefix + " has an empty section");
    // Three 32-bit sizes and the header sum below 2^64.
    const uint64_t expected = kHeaderSize + darts + tokens + features;
    // The match must be exact, so one extra byte is refused as well as a missing one. After this
    // the three sections are known to lie inside the file.
    if (data.size() != expected)
        refuseDictionary(prefix + " is " + std::to_string(data.size()) + " bytes, header implies " + std::to_string(expected));
}

void validateCharBin(const foundation::MappedData& data) {
    if (data.size() < 4) refuseDictionary("MeCab char.bin is truncated");
    // Widened to 64 bits so that 32 * n cannot overflow. With 8 categories the file must have 4 +
    // 256 + 262140 = 262400 bytes.
    const uint64_t n = u32At(data, 0);
    if (n == 0 || data.size() != 4 + 32 * n + kCharMapBytes)
        refuseDictionary("MeCab char.bin is " + std::to_string(data.size()) + " bytes with " + std::to_string(n) + " categories");
}

void validateMatrix(const foundation::MappedData& data) {
    if (data.size() < 4) refuseDictionary("MeCab matrix.bin is truncated");
    // Both sizes are 16-bit, so the product fits easily. A 3×2 matrix takes 2 * 3 * 2 + 4 = 16
    // bytes.
    const uint64_t l = u16At(data, 0), r = u16At(data, 2);
    if (l == 0 || r == 0 || data.size() != 2 * l * r + 4)
        refuseDictionary("MeCab matrix.bin is " + std::to_string(data.size()) + " bytes for " + std::to_string(l) + "×" +
             std::to_string(r) + " contexts");
}

}  // namespace

JapaneseMecabDictionary::Lexicon::Lexicon(foundation::MappedData data, std::string_view name) : data_(std::move(data)) {
    // Reads the member, because the parameter has already been moved from.
    validateLexicon(data_, name);
    leftSize_ = u32At(data_, 16);
    rightSize_ = u32At(data_, 20);
    const int64_t darts = u32At(data_, 24), tokens = u32At(data_, 28);
    dartsUnits_ = darts / 8;
    // The sections follow the header without gaps: double array, token records, feature strings.
    tokensOffset_ = int64_t(kHeaderSize) + darts;
    tokenCount_ = tokens / 16;
    featuresOffset_ = tokensOffset_ + tokens;
    featuresLength_ = u32At(data_, 32);
}

// Each unit holds its base in the first four bytes and its check in the last four.
int32_t JapaneseMecabDictionary::Lexicon::base(uint64_t unit) const {
    return int32_t(u32At(data_, kHeaderSize + 8 * unit));
}

uint32_t JapaneseMecabDictionary::Lexicon::check(uint64_t unit) const {
    return u32At(data_, kHeaderSize + 8 * unit + 4);
}

// b is the base of the current node. The child for byte c sits at b + c + 1 and belongs to this
// node only if its check equals b. The unit at b itself marks the end of a key: its negative base
// n encodes the value as -n - 1, so a base of -258 yields 257.
std::vector<std::pair<uint32_t, int64_t>> JapaneseMecabDictionary::Lexicon::commonPrefixSearch(std::string_view bytes,
                                                                                               size_t start,
                                                                                               size_t end) const {
    std::vector<std::pair<uint32_t, int64_t>> found;
    const uint64_t units = uint64_t(dartsUnits_);
    end = std::min(end, bytes.size());
    if (units == 0 || start > end) return found;
    // Signed 64-bit arithmetic: a base of the file is a signed 32-bit number.
    int64_t b = base(0);
    auto emitTerminal = [&](int64_t length) {
        // The sign is tested before the cast, since a negative b would turn into a huge unsigned
        // index.
        if (b >= 0 && uint64_t(b) < units && check(uint64_t(b)) == uint32_t(b)) {
            const int64_t n = base(uint64_t(b));
            if (n < 0) found.emplace_back(uint32_t(-n - 1), length);
        }
    };
    for (size_t i = start; i < end; ++i) {
        // Runs before the byte is consumed, so a key ending at this point is reported even when
        // the next step fails.
        emitTerminal(int64_t(i - start));
        const int64_t sum = b + int64_t(static_cast<unsigned char>(bytes[i]));
        const int64_t p = sum + 1;
        // sum < -1 means p is negative, which has to be caught before p is cast to unsigned.
        if (sum < -1 || uint64_t(p) >= units || check(uint64_t(p)) != uint32_t(b)) return found;
        b = base(uint64_t(p));
    }
    // Reports a key that ends exactly at end, which the loop leaves before testing.
    emitTerminal(int64_t(end - start));
    return found;
}

std::vector<JapaneseMecabDictionary::Entry> JapaneseMecabDictionary::Lexicon::lookup(std::string_view bytes,
                                                                                     size_t start, size_t end) const {
    std::vector<Entry> entries;
    for (auto [value, length] : commonPrefixSearch(bytes, start, end)) {
        // The low 8 bits of the value count the tokens and the rest is the index of the first.
        // Value 0x203 names records 2, 3 and 4. Indices beyond the token section are skipped.
        for (uint64_t k = 0; k < (value & 0xFF); ++k) {
            const uint64_t index = (value >> 8) + k;
            if (index >= uint64_t(tokenCount_)) continue;
            const uint64_t record = uint64_t(tokensOffset_) + 16 * index;
            // The cost is stored as 16 bits and must pass through int16_t to keep its sign: 0xFFEC
            // becomes -20, not 65516.
            entries.push_back({length, u16At(data_, record), u16At(data_, record + 2),
                               int16_t(u16At(data_, record + 6)), u32At(data_, record + 8)});
        }
    }
    return entries;
}

std::vector<JapaneseMecabDictionary::Entry> JapaneseMecabDictionary::Lexicon::exactLookup(std::string_view key) const {
    std::vector<Entry> entries;
    // The search also returns shorter keys, so only entries spanning the whole key are kept.
    // Several tokens with the same spelling all remain.
    for (const Entry& entry : lookup(key, 0, key.size()))
        if (entry.byteLength == int64_t(key.size())) entries.push_back(entry);
    return entries;
}

std::array<std::string, 3> JapaneseMecabDictionary::Lexicon::features(int64_t featureOffset) const {
    std::array<std::string, 3> fields;
    if (featureOffset < 0 || featureOffset >= featuresLength_) return fields;
    // The view ends with the feature section, so a string without a closing NUL stops there.
    std::string_view section(reinterpret_cast<const char*>(data_.bytes()) + featuresOffset_ + featureOffset,
                             size_t(featuresLength_ - featureOffset));
    const std::string text = decoded(section.substr(0, section.find('\0')));
    size_t from = 0;
    // from may equal the text's size, which lets a field after a trailing comma count as present
    // and empty. After the last field from is one past the size and the loop ends.
    for (size_t field = 0; field < 3 && from <= text.size(); ++field) {
        size_t comma = text.find(',', from);
        if (comma == std::string::npos) comma = text.size();
        std::string value = text.substr(from, comma - from);
        fields[field] = value == "*" ? "" : value;
        from = comma + 1;
    }
    return fields;
}

JapaneseMecabDictionary::JapaneseMecabDictionary(const std::filesystem::path& folder)
    : system_(foundation::MappedData::map(folder / "sys.dic"), "sys.dic"),
      unknown_(foundation::MappedData::map(folder / "unk.dic"), "unk.dic") {
    charData_ = foundation::MappedData::map(folder / "char.bin");
    validateCharBin(charData_);
    const uint64_t n = u32At(charData_, 0);
    for (uint64_t i = 0; i < n; ++i) {
        std::string_view slot(reinterpret_cast<const char*>(charData_.bytes()) + 4 + 32 * i, 32);
        // A name that fills its 32-byte slot has no NUL and is taken whole.
        categoryNames_.push_back(decoded(slot.substr(0, slot.find('\0'))));
    }
    charMapOffset_ = int64_t(4 + 32 * n);
    matrix_ = foundation::MappedData::map(folder / "matrix.bin");
    validateMatrix(matrix_);
    leftSize_ = u16At(matrix_, 0);
    rightSize_ = u16At(matrix_, 2);
    // All three files must agree on the context counts, or the IDs in the token records would
    // index the wrong matrix cells.
    for (const Lexicon* lexicon : {&system_, &unknown_})
        if (lexicon->leftSize() != leftSize_ || lexicon->rightSize() != rightSize_)
            refuseDictionary("MeCab dictionary contexts " + std::to_string(lexicon->leftSize()) + "×" +
                 std::to_string(lexicon->rightSize()) + " do not match matrix.bin " + std::to_string(leftSize_) +
                 "×" + std::to_string(rightSize_));
}

JapaneseMecabDictionary::CharInfo JapaneseMecabDictionary::charInfo(char32_t c) const {
    // Code points without a word of their own share the entry of U+0000.
    const uint64_t index = c < 0xFFFF ? c : 0;
    const uint32_t w = u32At(charData_, uint64_t(charMapOffset_) + 4 * index);
    // From the lowest bit: 18 bits of categories, 8 of default category, 4 of length, then group
    // and invoke. 0xC81C0080 reads as category bit 7, default 7, length 2, both flags set.
    return {w & 0x3FFFF, (w >> 18) & 0xFF, (w >> 26) & 0xF, (w >> 30 & 1) != 0, (w >> 31 & 1) != 0};
}

int64_t JapaneseMecabDictionary::connectionCost(int64_t r, int64_t l) const {
    // Token IDs are not checked at load, so an ID outside the matrix can arrive here and costs 0.
    if (r < 0 || l < 0 || r >= leftSize_ || l >= rightSize_) return 0;
    // r runs fastest. In a 3×2 matrix, r = 1 and l = 1 give cell 1 + 3 * 1 = 4, at byte 12.
    return int16_t(u16At(matrix_, 4 + 2 * uint64_t(r + leftSize_ * l)));
}

void JapaneseMecabDictionary::validateAsset(std::string_view name, const std::filesystem::path& path) {
    const foundation::MappedData data = foundation::MappedData::map(path);
    // Runs the same checks as loading, but on one file alone, so disagreement between files shows
    // up only in the constructor. An asset with another name just has to be non-empty.
    if (name == "sys.dic" || name == "unk.dic")
        validateLexicon(data, name);
    else if (name == "char.bin")
        validateCharBin(data);
    else if (name == "matrix.bin")
        validateMatrix(data);
    else if (data.size() == 0)
        refuseDictionary("Japanese G2P asset " + std::string(name) + " is empty");
}

}  // namespace velomir
