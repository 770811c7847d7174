/*
 * Builds a JSON document piece by piece in out_ and throws JSONWriteError when a call does not fit
 * the place reached. levels_ is the stack of open objects and arrays, keyPending_ says that a key
 * still waits for its value, and done_ is set once the outermost value is complete. Each value and
 * each opening bracket first passes beforeValue(), which checks the place and writes an array's
 * comma; inside an object key() writes the comma instead. finish() hands the text out only when
 * done_ is set.
 */
#include "Platform/Foundation/JSONWriter.hpp"

#include "Platform/Foundation/UUID.hpp"

#include <charconv>
#include <cmath>

namespace foundation {

// Bytes from 0x80 up go through unchanged, so UTF-8 text stays as it is and is not checked.
std::string jsonQuoted(std::string_view text, Slashes slashes) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    // Unsigned, because as a negative char a UTF-8 byte would pass for a control character below
    // 0x20.
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '/': out += slashes == Slashes::escaped ? "\\/" : "/"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (c < 0x20) {
                static const char hex[] = "0123456789abcdef";
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 0xF];
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
    return out;
}

std::string jsonNumber(double number) {
    if (!std::isfinite(number)) throw JSONWriteError("a number that is not finite cannot be written");
    if (number == 0) return "0";  // also -0
    // Whole numbers below 1e15 are written as plain digits; the shortest form would turn 1e14 into
    // 1e+14. They also fit an int64_t exactly.
    if (std::trunc(number) == number && std::fabs(number) < 1e15) {
        char text[32];
        auto result = std::to_chars(text, text + sizeof text, static_cast<int64_t>(number));
        return std::string(text, result.ptr);
    }
    char text[64];
    auto result = std::to_chars(text, text + sizeof text, number);  // shortest round trip
    return std::string(text, result.ptr);
}

void JSONWriter::newline() {
    if (layout_ == Layout::compact) return;
    out_ += '\n';
    // Two blanks for each open level, so callers must push or pop the level before or after this
    // call as the indent requires.
    out_.append(levels_.size() * 2, ' ');
}

void JSONWriter::beforeValue() {
    if (done_) throw JSONWriteError("the document is already complete");
    if (levels_.empty()) return;
    Level& level = levels_.back();
    if (level.isObject) {
        // key() has already written the comma and line break, so a value in an object only uses up
        // the pending key.
        if (!keyPending_) throw JSONWriteError("a value inside an object needs a key");
        keyPending_ = false;
        return;
    }
    // The first element clears `empty` and later ones get the comma: 1 then 2 gives 1,2.
    if (!level.empty) out_ += ',';
    level.empty = false;
    newline();
}

JSONWriter& JSONWriter::key(std::string_view name) {
    // A second key in a row is refused as well, since the first still waits for its value.
    if (levels_.empty() || !levels_.back().isObject || keyPending_)
        throw JSONWriteError("a key belongs directly inside an object");
    Level& level = levels_.back();
    if (!level.empty) out_ += ',';
    level.empty = false;
    newline();
    out_ += jsonQuoted(name, slashes_);
    out_ += layout_ == Layout::compact ? ":" : " : ";
    keyPending_ = true;
    return *this;
}

void JSONWriter::beginObject() {
    beforeValue();
    out_ += '{';
    // Pushed only after beforeValue(), which has to see the enclosing level for its comma and key.
    levels_.push_back({true});
}

void JSONWriter::beginArray() {
    beforeValue();
    out_ += '[';
    levels_.push_back({false});
}

void JSONWriter::endObject() {
    if (levels_.empty() || !levels_.back().isObject || keyPending_)
        throw JSONWriteError("no object to close");
    bool empty = levels_.back().empty;
    // Popped before the line break, so that the bracket lines up with the line that opened the
    // object. An empty object skips the break and stays {}.
    levels_.pop_back();
    if (!empty) newline();
    out_ += '}';
    done_ = levels_.empty();
}

void JSONWriter::endArray() {
    if (levels_.empty() || levels_.back().isObject) throw JSONWriteError("no array to close");
    bool empty = levels_.back().empty;
    levels_.pop_back();
    if (!empty) newline();
    out_ += ']';
    done_ = levels_.empty();
}

void JSONWriter::value(std::string_view text) {
    beforeValue();
    out_ += jsonQuoted(text, slashes_);
    // With no level open, a single value is the whole document.
    done_ = levels_.empty();
}

void JSONWriter::value(bool flag) {
    beforeValue();
    out_ += flag ? "true" : "false";
    done_ = levels_.empty();
}

void JSONWriter::value(int64_t number) {
    beforeValue();
    char text[32];
    auto result = std::to_chars(text, text + sizeof text, number);
    out_.append(text, result.ptr);
    done_ = levels_.empty();
}

void JSONWriter::value(double number) {
    std::string text = jsonNumber(number);  // may throw before anything is written
    beforeValue();
    out_ += text;
    done_ = levels_.empty();
}

void JSONWriter::value(const UUID& id) { value(std::string_view(id.uuidString())); }

void JSONWriter::dateValue(Date date) { value(timeIntervalSinceReferenceDate(date)); }

// The text is inserted as it stands and not parsed, so the caller must pass exactly one valid JSON
// value. Both checks come before beforeValue(), so a refused text leaves the writer unchanged.
void JSONWriter::rawValue(std::string_view json) {
    if (json.empty()) throw JSONWriteError("an empty value");
    if (layout_ == Layout::compact && json.find_first_of("\r\n") != std::string_view::npos)
        throw JSONWriteError("a line break in a compact document");
    beforeValue();
    out_ += json;
    done_ = levels_.empty();
}

void JSONWriter::null() {
    beforeValue();
    out_ += "null";
    done_ = levels_.empty();
}

// Returns a copy and resets nothing: a second call gives the same text, and further values are
// refused.
std::string JSONWriter::finish() const {
    if (!done_ || keyPending_) throw JSONWriteError("the document is not complete");
    return out_;
}

}  // namespace foundation
