// The seam between zdimport and the shared module that holds libsword (zdimport-sword.so,
// loaded only for --sword): plain C types only, so neither side depends on how the other was
// linked (zdimport may carry its own copy of the C++ runtime).
#pragma once

#include <cstddef>

// Where the module stands, from the folder of the program that loads it.
#define ZD_SWORD_MODULE_PATH "../lib/zandore/zdimport-sword.so"

extern "C" {

// One entry of the module, in the module's order; the pointers hold until the next call.
struct ZdSwordEntry {
    int testament;  // 0: the module's introduction
    int book;       // within the testament; 0: the testament's introduction
    int chapter;
    int verse;
    const char* book_name;  // the OSIS name, from the module's versification
    const char* raw;        // the entry's markup as stored; may be null
};

struct ZdSwordApi {
    int version;  // kZdSwordApiVersion of the module's build
    // A reader of module `name`, or null with a line in `error` (not installed, naming those
    // that are; not a Bible text). `*osis` tells whether the entries are OSIS markup.
    void* (*open)(const char* name, int* osis, char* error, std::size_t error_size);
    // Steps to the next entry (the first on the first call); 0 at the end.
    int (*next)(void* reader, ZdSwordEntry* entry);
    // The current entry as the library's plain-text filters give it.
    const char* (*strip)(void* reader);
    void (*close)(void* reader);
};

// The module's one exported symbol: `const ZdSwordApi* zd_sword_api(void)`.
#define ZD_SWORD_API_SYMBOL "zd_sword_api"

}  // extern "C"

inline constexpr int kZdSwordApiVersion = 1;
