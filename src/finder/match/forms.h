// Word forms through Snowball's stemmers (libstemmer): the words that share a stem.
#pragma once

#include <memory>
#include <string>
#include <string_view>

struct sb_stemmer;

namespace zd::finder {

class Stemmer {
  public:
    Stemmer();
    ~Stemmer();
    Stemmer(const Stemmer&) = delete;
    Stemmer& operator=(const Stemmer&) = delete;
    // Opens the stemmer of `language` ("english", "spanish", "en", "es", or any name
    // libstemmer knows); an empty name is English. False with `problem` set when there is none.
    bool Open(std::string_view language, std::string& problem);
    std::string Stem(std::string_view word);
    // True when `word` is a form of the word whose stem is `stem`. In English the King James
    // endings -eth, -est and -edst, which the stemmer keeps (loveth, knowest, lovedst), are
    // taken off first, with and without their e, and either result may give the stem.
    bool IsForm(std::string_view word, std::string_view stem);

  private:
    sb_stemmer* stemmer_ = nullptr;
    bool english_ = false;
};

}  // namespace zd::finder
