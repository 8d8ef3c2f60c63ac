// The seam between zdfind and the shared module that holds libsword for the lexicons
// (zdfind-sword.so, loaded only for --lexicon and --strongs-of): plain C types only, so neither
// side depends on how the other was linked.
#pragma once

#include <cstddef>

// Where the module stands, from the folder of the program that loads it.
#define ZD_LEXICON_MODULE_PATH "../lib/zandore/zdfind-sword.so"

extern "C" {

// Called for each key the lexicon holds, with the entry's markup as stored.
typedef void (*ZdLexiconFound)(void* context, const char* key, const char* entry);

struct ZdLexiconApi {
    int version;  // kZdLexiconApiVersion of the module's build
    // Looks up `count` keys ("00026") in the lexicon module `name`; `found` is called for each
    // that it holds. 0, or 1 with a line in `error` (not installed, not a lexicon, its files
    // cut short, the library failed).
    int (*look_up)(const char* name, const char* const* keys, int count, ZdLexiconFound found,
                   void* context, char* error, std::size_t error_size);
};

// The module's one exported symbol: `const ZdLexiconApi* zd_lexicon_api(void)`.
#define ZD_LEXICON_API_SYMBOL "zd_lexicon_api"

}  // extern "C"

inline constexpr int kZdLexiconApiVersion = 1;
