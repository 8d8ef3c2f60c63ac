// The shared module zdfind loads for SWORD's lexicons (StrongsGreek, StrongsHebrew): libsword's
// manager and one lexicon module, behind the C seam of sword_lexicon_api.h.
#include <localemgr.h>
#include <swmgr.h>
#include <swmodule.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "strongs/sword_lexicon_api.h"

namespace {

void SetError(const std::string& line, char* error, std::size_t size) {
    if (size == 0) return;
    std::size_t n = line.size() < size - 1 ? line.size() : size - 1;
    std::memcpy(error, line.data(), n);
    error[n] = '\0';
}

// The number a key spells ("00026", "7225"); -1 for anything else.
long KeyNumber(const char* key) {
    if (key == nullptr || *key == '\0') return -1;
    long n = 0;
    for (const char* p = key; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9' || n > 1000000) return -1;
        n = n * 10 + (*p - '0');
    }
    return n;
}

int LookUp(const char* name, const char* const* keys, int count, ZdLexiconFound found,
           void* context, char* error, std::size_t error_size) {
    try {
        // No locale is needed for keys of digits: loading them all would cost for nothing.
        sword::LocaleMgr::setSystemLocaleMgr(new sword::LocaleMgr("/nonexistent/"));
        sword::SWMgr manager;
        sword::SWModule* module = manager.getModule(name);
        if (module == nullptr) {
            SetError(std::string("no SWORD module ") + name + " is installed", error, error_size);
            return 1;
        }
        if (std::string_view(module->getType()) != sword::SWMgr::MODTYPE_LEXDICTS) {
            SetError(std::string("the SWORD module ") + name + " is not a lexicon", error,
                     error_size);
            return 1;
        }
        for (int i = 0; i < count; ++i) {
            module->setKey(keys[i]);
            // The entry is read first: the key names the entry found only then. A key the
            // module lacks finds the nearest entry, taken only when it is the one asked.
            const char* raw = module->getRawEntry();
            if (module->popError() != 0) continue;
            if (KeyNumber(module->getKeyText()) != KeyNumber(keys[i])) continue;
            if (raw != nullptr && *raw != '\0') found(context, keys[i], raw);
        }
        return 0;
    } catch (const std::exception& e) {
        SetError(std::string("the SWORD library failed: ") + e.what(), error, error_size);
    } catch (...) {
        SetError("the SWORD library failed", error, error_size);
    }
    return 1;
}

const ZdLexiconApi kApi = {kZdLexiconApiVersion, LookUp};

}  // namespace

extern "C" __attribute__((visibility("default"))) const ZdLexiconApi* zd_lexicon_api() {
    return &kApi;
}
