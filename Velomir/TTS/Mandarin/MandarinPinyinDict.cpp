/*
 * Decodes two binary record files into hash maps and freezes them in one shared table. load reads
 * each file whole under the size cap and hands its bytes to loadSingles or loadPhrases, which walk
 * them with a RecordReader until no byte is left. The reader's primitive reads do not check
 * bounds, so each loader compares the bytes left with what it is about to take. Damage ends the
 * load with a LoadError naming the part, and no partial map is returned.
 */
#include "Velomir/TTS/Mandarin/MandarinPinyinDict.hpp"

#include "Platform/Foundation/LittleEndian.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <algorithm>

namespace velomir {

// The base class is built before part_, so the message copies the text of part before it is moved
// away.
MandarinPinyinDict::LoadError::LoadError(std::string part)
    : std::runtime_error("Mandarin G2P dict " + part + " is truncated"), part_(std::move(part)) {}

MandarinPinyinDict::LoadError MandarinPinyinDict::LoadError::truncated(std::string part) {
    return LoadError(std::move(part));
}

namespace {

// A forward reader over one file's bytes; `kind` ("singles", "phrases") names its errors.
class RecordReader {
public:
    // Only a view is kept: the buffer behind `bytes` has to outlive the reader, as the local
    // strings in load do.
    RecordReader(std::string_view bytes, std::string kind) : bytes_(bytes), kind_(std::move(kind)) {}

    bool atEnd() const { return cursor_ >= bytes_.size(); }
    // Relies on the cursor never passing the end; otherwise the unsigned subtraction would wrap to
    // a huge count and each later length check would pass.
    std::size_t left() const { return bytes_.size() - cursor_; }
    // Unchecked, like the two little-endian reads: the caller has to know that the bytes are
    // there.
    std::uint8_t byte() { return std::uint8_t(bytes_[cursor_++]); }
    std::uint16_t littleEndian16() { return advancedBy<std::uint16_t>(); }
    std::uint32_t littleEndian32() { return advancedBy<std::uint32_t>(); }
    std::string text(std::size_t length, const std::string& part) {
        // substr would silently shorten a text that runs past the end while the cursor still moved
        // by the full length, so callers compare length with left() first.
        std::string value(bytes_.substr(cursor_, length));
        if (!unicode::isValidUTF8(value)) throw MandarinPinyinDict::LoadError::truncated(part);
        cursor_ += length;
        return value;
    }
    [[noreturn]] void fail(const std::string& suffix) const {
        throw MandarinPinyinDict::LoadError::truncated(kind_ + suffix);
    }
    // count × (length u8, UTF-8 bytes), each checked against the bytes left.
    std::vector<std::string> readings(std::size_t count) {
        std::vector<std::string> list;
        // The count comes from one byte, so a damaged file can reserve at most 255 entries here.
        list.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            if (atEnd()) fail(" pinyin");
            const std::size_t length = std::uint8_t(bytes_[cursor_]);
            // The length byte has only been peeked at, so left() still includes it, hence the 1.
            // With length 3 and 2 bytes left, 1 + 3 > 2 fails before anything is read.
            if (1 + length > left()) fail(" pinyin payload");
            ++cursor_;
            list.push_back(text(length, kind_ + " pinyin utf8"));
        }
        return list;
    }

private:
    // The little-endian value at the cursor, which moves past it (the caller checked the bytes).
    template <typename Value>
    Value advancedBy() {
        const Value value = foundation::littleEndian<Value>(bytes_.data() + cursor_);
        cursor_ += sizeof(Value);
        return value;
    }

    std::string_view bytes_;
    std::string kind_;
    std::size_t cursor_ = 0;
};

}  // namespace

MandarinPinyinDict::Singles MandarinPinyinDict::loadSingles(std::string_view bytes) {
    RecordReader reader(bytes, "singles");
    Singles singles;
    while (!reader.atEnd()) {
        // 5 is the fixed head of a record: a four-byte scalar and a one-byte count. One to four
        // stray bytes after the last record are therefore an error, not ignored.
        if (reader.left() < 5) reader.fail("");
        const std::uint32_t scalar = reader.littleEndian32();
        // Scalar and count are read in statements of their own because the evaluation order of
        // function arguments is not fixed, and the cursor has to pass the fields in file order.
        const std::size_t count = reader.byte();
        singles.insert_or_assign(scalar, reader.readings(count));
    }
    return singles;
}

MandarinPinyinDict::Phrases MandarinPinyinDict::loadPhrases(std::string_view bytes) {
    RecordReader reader(bytes, "phrases");
    Phrases phrases;
    while (!reader.atEnd()) {
        // 3 is the smallest possible record: a two-byte key length, an empty key and a count of 0.
        if (reader.left() < 3) reader.fail("");
        const std::size_t keyLength = reader.littleEndian16();
        // The extra 1 reserves the count byte behind the key, which byte() below takes without a
        // check. A six-byte key with exactly 6 bytes left fails here, as 7 > 6.
        if (keyLength + 1 > reader.left()) reader.fail(" payload");
        std::string key = reader.text(keyLength, "phrases utf8");
        const std::size_t count = reader.byte();
        phrases.insert_or_assign(std::move(key), reader.readings(count));
    }
    return phrases;
}

MandarinPinyinDict MandarinPinyinDict::load(const std::filesystem::path& singlesFile,
                                            const std::filesystem::path& phrasesFile) {
    // The singles are read and decoded before the phrases file is opened, so when both files are
    // bad the error is about the singles.
    const auto singlesBytes = foundation::readFileText(singlesFile, maximumFileBytes);
    auto singles = loadSingles(singlesBytes);
    const auto phrasesBytes = foundation::readFileText(phrasesFile, maximumFileBytes);
    return MandarinPinyinDict(loadPhrases(phrasesBytes), std::move(singles));
}

MandarinPinyinDict::MandarinPinyinDict(Phrases phrases, Singles singles) {
    auto tables = std::make_shared<Tables>();
    // Has to run before the map is moved from. Keys are measured in characters, not bytes: 中国 is
    // six bytes long but counts as 2. With no phrases the default of 1 stands.
    for (const auto& entry : phrases)
        tables->maxPhraseCharCount = std::max(tables->maxPhraseCharCount, int(unicode::characterCount(entry.first)));
    tables->phrases = std::move(phrases);
    tables->singles = std::move(singles);
    // From here the tables are reachable only through a pointer to const, which lets copies of the
    // dictionary share them without copying the maps.
    tables_ = std::move(tables);
}

}  // namespace velomir
