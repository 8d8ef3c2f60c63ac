/*
 * Cuts typed text into words with booktext's ReadWord. RecordedWord takes one word off the front
 * and hands back the rest; RecordedWords repeats that until nothing is left, while ParseQuery does
 * it once and refuses a rest that still holds letters.
 */
#include "finder/query/words.h"

#include <algorithm>

#include "booktext/words.h"

namespace zd::finder {

std::string RecordedWord(std::string_view text, std::string_view* rest) {
    booktext::TextCursor at{text};
    while (at.i < text.size() && at.At() <= booktext::kBlank) at.Advance();
    std::string word;
    booktext::ReadWord(at, [&](std::uint8_t c) { word.push_back(static_cast<char>(c)); });
    if (at.i < text.size()) at.Advance();  // the end is consumed with the word
    if (word.size() > booktext::kMaxWordLength) word.resize(booktext::kMaxWordLength);
    if (rest != nullptr) *rest = text.substr(std::min(at.i, text.size()));
    return word;
}

std::vector<std::string> RecordedWords(std::string_view text) {
    std::vector<std::string> words;
    while (!text.empty()) {
        // Each call also consumes the byte that ended the word, so the text shrinks and the loop
        // ends even where no letters stand.
        std::string word = RecordedWord(text, &text);
        if (!word.empty()) words.push_back(std::move(word));
    }
    return words;
}

bool ParseQuery(std::string_view argument, Query& query, std::string& problem) {
    query.typed = std::string(argument);
    // light* gives the word light with prefix set; a lone * leaves no word and is refused below.
    query.prefix = !argument.empty() && argument.back() == '*';
    if (query.prefix) argument.remove_suffix(1);
    std::string_view rest;
    query.word = RecordedWord(argument, &rest);
    if (query.word.empty()) {
        problem = "\"" + query.typed + "\" holds no word to look up";
        return false;
    }
    if (std::any_of(rest.begin(), rest.end(),
                    [](char c) { return booktext::IsLetter(static_cast<std::uint8_t>(c)); })) {
        problem =
            "\"" + query.typed + "\" is more than one word; give each word as its own argument";
        return false;
    }
    return true;
}

}  // namespace zd::finder
