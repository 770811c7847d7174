#pragma once
// The one writer of the application's JSON data files. Other versions of the product read these
// files, so the layout is fixed: members in the order they are written, two-space indentation,
// " : " between key and value, "/" escaped as "\/", other non-ASCII text written as is, numbers
// in their shortest round-trip form (integral doubles without a fraction), UUIDs in upper case
// and dates as seconds since 2001-01-01 00:00:00 UTC. Line-per-record files (one object per
// line) use the compact layout: the same values and escapes without any blank or line break.
#include "Platform/Foundation/Dates.hpp"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {

class UUID;

// Thrown for a value JSON cannot hold (a non-finite number) or a misuse of the writer; the
// caller then writes nothing.
class JSONWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Whether "/" is written as "\/" (the data files' way) or as itself (text for people to read).
enum class Slashes { escaped, plain };

class JSONWriter {
public:
    enum class Layout { pretty, compact };
    explicit JSONWriter(Layout layout = Layout::pretty, Slashes slashes = Slashes::escaped)
        : layout_(layout), slashes_(slashes) {}

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // Inside an object: the key of the next value.
    JSONWriter& key(std::string_view name);

    void value(std::string_view text);
    void value(const char* text) { value(std::string_view(text)); }
    void value(const std::string& text) { value(std::string_view(text)); }
    void value(bool flag);
    void value(int64_t number);
    void value(int number) { value(static_cast<int64_t>(number)); }
    void value(double number);
    void value(const UUID& id);
    void dateValue(Date date);
    void null();
    // A value already in JSON form, written as it stands (a member read from another version's
    // file, kept byte for byte). The caller vouches that it is one well-formed value; in the
    // compact layout a line break in it is refused, as it would split a line-per-record file.
    void rawValue(std::string_view json);

    // The finished document (no trailing newline). Throws when containers are still open.
    std::string finish() const;

private:
    void beforeValue();
    void newline();
    struct Level {
        bool isObject;
        bool empty = true;
    };
    Layout layout_;
    Slashes slashes_;
    std::string out_;
    std::vector<Level> levels_;
    bool keyPending_ = false;
    bool done_ = false;
};

// The text of one JSON string literal with the writer's escapes, quotes included.
std::string jsonQuoted(std::string_view text, Slashes slashes = Slashes::escaped);
// The writer's form of a number.
std::string jsonNumber(double number);

}  // namespace foundation
