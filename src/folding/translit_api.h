// The seam between the folding and the shared module that holds ICU's transliterators
// (zandore-icu.so, loaded only when a text or a query holds a script other than Latin): plain C
// types only, so neither side depends on how the other was linked.
#pragma once

#include <cstddef>

// Where the module stands, from the folder of the program that loads it.
#define ZD_TRANSLIT_MODULE_PATH "../lib/zandore/zandore-icu.so"

extern "C" {

struct ZdTranslitApi {
    int version;  // kZdTranslitApiVersion of the module's build
    // Writes the Latin letters of the UTF-8 text `in` (of the script named as ICU names it:
    // "Greek", "Hebrew", "Cyrillic") to `out` as UTF-8 and returns the bytes written; returns
    // a length above `capacity` when `out` is too small (nothing written then), and -1 with a
    // line in `error` when ICU has no transliterator for the script.
    long (*transliterate)(const char* script, const char* in, std::size_t length, char* out,
                          std::size_t capacity, char* error, std::size_t error_size);
};

// The module's one exported symbol: `const ZdTranslitApi* zd_translit_api(void)`.
#define ZD_TRANSLIT_API_SYMBOL "zd_translit_api"

}  // extern "C"

inline constexpr int kZdTranslitApiVersion = 1;
