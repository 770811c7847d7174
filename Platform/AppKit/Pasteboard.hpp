#pragma once
// The clipboard: the general pasteboard and named private ones, items that carry data under
// several types, a change count that moves whenever the contents are replaced, and items whose
// data is produced only when a reader asks (a data provider). The X11 backend uses Qt's
// QClipboard with a QMimeData whose retrieveData calls the provider (X11 selections are lazy
// the same way); clipboard-manager markers map to the hints those managers read.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace appkit {

inline constexpr const char* pasteboardTypeString = "text/plain;charset=utf-8";

class PasteboardItem;

class PasteboardItemDataProvider {
public:
    virtual ~PasteboardItemDataProvider() = default;
    // Called when a reader asks for a promised type; answers with item.setData/setString.
    virtual void provideData(PasteboardItem& item, const std::string& type) = 0;
};

class PasteboardItem {
public:
    // Types in the order they were added, promised ones included.
    std::vector<std::string> types() const;
    // The data for `type`; for a promised type the provider is asked at every read.
    std::optional<std::vector<uint8_t>> data(const std::string& type);
    std::optional<std::string> string(const std::string& type);
    void setData(const std::string& type, std::vector<uint8_t> bytes);
    void setString(const std::string& type, const std::string& text);
    // Promises `types`; the item keeps the provider until it is dropped.
    void setDataProvider(std::shared_ptr<PasteboardItemDataProvider> provider, const std::vector<std::string>& types);

private:
    struct Entry {
        std::string type;
        std::optional<std::vector<uint8_t>> bytes;
        bool promised = false;
    };
    Entry* find(const std::string& type);
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    std::shared_ptr<PasteboardItemDataProvider> provider_;
};

class Pasteboard {
public:
    virtual ~Pasteboard() = default;
    virtual int64_t changeCount() const = 0;
    virtual std::vector<std::shared_ptr<PasteboardItem>> items() const = 0;
    // Empties the pasteboard and moves the change count; returns the new count.
    virtual int64_t clearContents() = 0;
    // Adds items after those already there.
    virtual bool writeObjects(const std::vector<std::shared_ptr<PasteboardItem>>& items) = 0;

    // The text of `type` of the first item that has it, and a one-item write (clearing first).
    std::optional<std::string> string(const std::string& type = pasteboardTypeString) const;
    bool setString(const std::string& text, const std::string& type = pasteboardTypeString);
};

class Pasteboards {
public:
    virtual ~Pasteboards() = default;
    virtual Pasteboard& general() = 0;
    virtual Pasteboard& named(const std::string& name) = 0;  // made on first use
};

// A pasteboard held in memory: the in-memory desktop's, and the private one of self-tests.
class MemoryPasteboard final : public Pasteboard {
public:
    int64_t changeCount() const override;
    std::vector<std::shared_ptr<PasteboardItem>> items() const override;
    int64_t clearContents() override;
    bool writeObjects(const std::vector<std::shared_ptr<PasteboardItem>>& items) override;

private:
    mutable std::mutex mutex_;
    int64_t changeCount_ = 0;
    std::vector<std::shared_ptr<PasteboardItem>> items_;
};

}  // namespace appkit
