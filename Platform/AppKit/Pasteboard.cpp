#include "Platform/AppKit/Pasteboard.hpp"

namespace appkit {

PasteboardItem::Entry* PasteboardItem::find(const std::string& type) {
    for (auto& entry : entries_)
        if (entry.type == type) return &entry;
    return nullptr;
}

std::vector<std::string> PasteboardItem::types() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> types;
    for (const auto& entry : entries_) types.push_back(entry.type);
    return types;
}

std::optional<std::vector<uint8_t>> PasteboardItem::data(const std::string& type) {
    std::shared_ptr<PasteboardItemDataProvider> provider;
    {
        std::lock_guard lock(mutex_);
        Entry* entry = find(type);
        if (!entry) return std::nullopt;
        if (!entry->promised) return entry->bytes;
        provider = provider_;
    }
    // Asked without the lock: the provider answers through setData on this item.
    if (provider) provider->provideData(*this, type);
    std::lock_guard lock(mutex_);
    Entry* entry = find(type);
    return entry ? entry->bytes : std::nullopt;
}

std::optional<std::string> PasteboardItem::string(const std::string& type) {
    auto bytes = data(type);
    return bytes ? std::optional<std::string>(std::string(bytes->begin(), bytes->end())) : std::nullopt;
}

void PasteboardItem::setData(const std::string& type, std::vector<uint8_t> bytes) {
    std::lock_guard lock(mutex_);
    if (Entry* entry = find(type))
        entry->bytes = std::move(bytes);
    else
        entries_.push_back(Entry{type, std::move(bytes), false});
}

void PasteboardItem::setString(const std::string& type, const std::string& text) {
    setData(type, std::vector<uint8_t>(text.begin(), text.end()));
}

void PasteboardItem::setDataProvider(std::shared_ptr<PasteboardItemDataProvider> provider,
                                     const std::vector<std::string>& types) {
    std::lock_guard lock(mutex_);
    provider_ = std::move(provider);
    for (const auto& type : types) {
        if (Entry* entry = find(type))
            entry->promised = true;
        else
            entries_.push_back(Entry{type, std::nullopt, true});
    }
}

std::optional<std::string> Pasteboard::string(const std::string& type) const {
    for (const auto& item : items())
        if (auto text = item->string(type)) return text;
    return std::nullopt;
}

bool Pasteboard::setString(const std::string& text, const std::string& type) {
    auto item = std::make_shared<PasteboardItem>();
    item->setString(type, text);
    clearContents();
    return writeObjects({item});
}

int64_t MemoryPasteboard::changeCount() const {
    std::lock_guard lock(mutex_);
    return changeCount_;
}

std::vector<std::shared_ptr<PasteboardItem>> MemoryPasteboard::items() const {
    std::lock_guard lock(mutex_);
    return items_;
}

int64_t MemoryPasteboard::clearContents() {
    std::vector<std::shared_ptr<PasteboardItem>> dropped;
    std::lock_guard lock(mutex_);
    dropped.swap(items_);  // released after the lock, so a provider may touch this pasteboard
    return ++changeCount_;
}

bool MemoryPasteboard::writeObjects(const std::vector<std::shared_ptr<PasteboardItem>>& items) {
    std::lock_guard lock(mutex_);
    items_.insert(items_.end(), items.begin(), items.end());
    return true;
}

}  // namespace appkit
