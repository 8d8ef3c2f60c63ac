#include "finder/match/forms.h"

#include <libstemmer.h>

namespace zd::finder {

Stemmer::Stemmer() = default;

Stemmer::~Stemmer() {
    if (stemmer_ != nullptr) sb_stemmer_delete(stemmer_);
}

bool Stemmer::Open(std::string_view language, std::string& problem) {
    std::string name(language.empty() ? "english" : language);
    if (name == "en") name = "english";
    if (name == "es") name = "spanish";
    // The concordance's words are ASCII, which every one of libstemmer's encodings reads alike.
    stemmer_ = sb_stemmer_new(name.c_str(), "UTF_8");
    if (stemmer_ == nullptr) {
        problem = "--forms: no stemmer for \"" + name + "\" (english, spanish, ...)";
        return false;
    }
    english_ = name == "english" || name == "porter";
    return true;
}

std::string Stemmer::Stem(std::string_view word) {
    const sb_symbol* stem = sb_stemmer_stem(
        stemmer_, reinterpret_cast<const sb_symbol*>(word.data()), static_cast<int>(word.size()));
    if (stem == nullptr) return std::string(word);  // out of memory: the word as it is
    return std::string(reinterpret_cast<const char*>(stem),
                       static_cast<std::size_t>(sb_stemmer_length(stemmer_)));
}

bool Stemmer::IsForm(std::string_view word, std::string_view stem) {
    // No rule of the stemmers changes a word's first letter; most words are passed over here
    // without stemming them (a scan of the KJV's 12,500 words took 9 ms stemming each).
    if (word.empty() || stem.empty() || word[0] != stem[0]) return false;
    if (Stem(word) == stem) return true;
    if (!english_ || word.size() < 5) return false;
    if (word.ends_with("edst")) return Stem(word.substr(0, word.size() - 2)) == stem;
    if (word.ends_with("eth") || word.ends_with("est")) {
        return Stem(word.substr(0, word.size() - 2)) == stem ||
               Stem(word.substr(0, word.size() - 3)) == stem;
    }
    return false;
}

}  // namespace zd::finder
