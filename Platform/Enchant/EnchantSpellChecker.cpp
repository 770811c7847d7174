/*
 * Finds installed dictionaries for a list of wanted languages and checks words against them. make
 * opens a broker, lists its tags, lets chooseDictionaries match them to the wanted languages and
 * requests a handle for each match. Broker, handles and lock live in Impl, whose dictionary list
 * stays as make left it until destruction. isSpelledCorrectly asks the handles in turn under the
 * lock.
 */
#include "Platform/Enchant/EnchantSpellChecker.hpp"

#include <enchant.h>

#include <algorithm>
#include <mutex>

namespace enchantdesktop {
namespace {

// No dictionary word is longer; a longer "word" is never looked up.
constexpr size_t kLongestWordBytes = 200;

std::string languageOf(const std::string& tag) { return tag.substr(0, tag.find('_')); }

struct BrokerDeleter {
    void operator()(EnchantBroker* broker) const { enchant_broker_free(broker); }
};
using Broker = std::unique_ptr<EnchantBroker, BrokerDeleter>;

// Several providers can offer the same tag, and unique drops only neighbours, so the sort must
// come first. The sorted order also decides which dictionary chooseDictionaries falls back to.
std::vector<std::string> listedTags(EnchantBroker* broker) {
    std::vector<std::string> tags;
    // The callback is a plain C function pointer and can't capture, so the vector travels through
    // the user data pointer.
    enchant_broker_list_dicts(
        broker,
        [](const char* const tag, const char* const, const char* const, const char* const, void* into) {
            if (tag) static_cast<std::vector<std::string>*>(into)->emplace_back(tag);
        },
        &tags);
    std::sort(tags.begin(), tags.end());
    tags.erase(std::unique(tags.begin(), tags.end()), tags.end());
    return tags;
}

}  // namespace

std::string dictionaryTag(const std::string& languageTag) {
    std::string tag = languageTag.substr(0, languageTag.find_first_of(".@"));
    std::replace(tag.begin(), tag.end(), '-', '_');
    return tag;
}

std::vector<std::string> chooseDictionaries(const std::vector<std::string>& wanted,
                                            const std::vector<std::string>& installed) {
    std::vector<std::string> chosen;
    auto add = [&](const std::string& tag) {
        if (std::find(chosen.begin(), chosen.end(), tag) == chosen.end()) chosen.push_back(tag);
    };
    for (const auto& language : wanted) {
        const std::string tag = dictionaryTag(language);
        if (tag.empty()) continue;
        if (std::find(installed.begin(), installed.end(), tag) != installed.end()) {
            add(tag);
            continue;
        }
        // Only the part before the underscore counts here: for "de_AT" with "de_CH" and "de_DE"
        // installed, the first in list order, "de_CH", is taken.
        auto sameLanguage = std::find_if(installed.begin(), installed.end(), [&](const std::string& candidate) {
            return languageOf(candidate) == languageOf(tag);
        });
        if (sameLanguage != installed.end()) add(*sameLanguage);
    }
    return chosen;
}

struct EnchantSpellChecker::Impl {
    Broker broker;
    std::vector<std::pair<std::string, EnchantDict*>> dictionaries;
    mutable std::mutex lock;

    // Members are destroyed after this body, so the broker is still alive while its dictionaries
    // are given back to it.
    ~Impl() {
        for (auto& [tag, dictionary] : dictionaries) enchant_broker_free_dict(broker.get(), dictionary);
    }
};

std::unique_ptr<EnchantSpellChecker> EnchantSpellChecker::make(const std::vector<std::string>& languageTags) {
    auto impl = std::make_unique<Impl>();
    impl->broker.reset(enchant_broker_init());
    if (!impl->broker) return nullptr;
    // A listed dictionary that fails to load is left out; make gives up only when none loads.
    for (const auto& tag : chooseDictionaries(languageTags, listedTags(impl->broker.get())))
        if (EnchantDict* dictionary = enchant_broker_request_dict(impl->broker.get(), tag.c_str()))
            impl->dictionaries.emplace_back(tag, dictionary);
    if (impl->dictionaries.empty()) return nullptr;
    return std::unique_ptr<EnchantSpellChecker>(new EnchantSpellChecker(std::move(impl)));
}

std::vector<std::string> EnchantSpellChecker::installedDictionaries() {
    Broker broker(enchant_broker_init());
    return broker ? listedTags(broker.get()) : std::vector<std::string>{};
}

EnchantSpellChecker::EnchantSpellChecker(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
EnchantSpellChecker::~EnchantSpellChecker() = default;

bool EnchantSpellChecker::isSpelledCorrectly(std::string_view word) const {
    if (word.empty() || word.size() > kLongestWordBytes) return false;
    const std::string text(word);
    std::lock_guard guard(impl_->lock);
    // Enchant returns 0 for a known word, a positive number for an unknown one and a negative one
    // on error, so an error counts as not known and the next dictionary is asked.
    for (const auto& [tag, dictionary] : impl_->dictionaries)
        if (enchant_dict_check(dictionary, text.c_str(), static_cast<ssize_t>(text.size())) == 0) return true;
    return false;
}

std::vector<std::string> EnchantSpellChecker::languages() const {
    std::vector<std::string> tags;
    for (const auto& [tag, dictionary] : impl_->dictionaries) tags.push_back(tag);
    return tags;
}

}  // namespace enchantdesktop
