// The shared module zdfind loads for SWORD's lexicons (StrongsGreek, StrongsHebrew): libsword's
// manager and one lexicon module, behind the C seam of sword_lexicon_api.h.
#include <localemgr.h>
#include <swmgr.h>
#include <swmodule.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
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

// An index of zLD records (4-byte offset, 4-byte size, little-endian) and the file they point
// into, whose records each end with "\r\n": the farthest record's end is the data's size less
// those two bytes. Anything else means one of the two was cut short (or grown): entries past
// the cut would read as missing, not as damage, had only the first one been tried.
bool IndexFitsData(const std::string& index_path, const std::string& data_path) {
    std::ifstream index(index_path, std::ios::binary);
    std::ifstream data(data_path, std::ios::binary | std::ios::ate);
    if (!index || !data) return false;
    const std::string bytes((std::istreambuf_iterator<char>(index)),
                            std::istreambuf_iterator<char>());
    if (bytes.empty() || bytes.size() % 8 != 0) return false;
    auto Word = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
        return std::uint64_t{v};
    };
    std::uint64_t end = 0;
    for (std::size_t at = 0; at < bytes.size(); at += 8)
        end = std::max(end, Word(at) + Word(at + 4));
    const auto size = static_cast<std::uint64_t>(data.tellg());
    return end <= size && size <= end + 2;
}

const char* Entry(const sword::SWModule* module, const char* key) {
    const char* value = module->getConfigEntry(key);
    return value != nullptr ? value : "";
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
        if (std::string_view(Entry(module, "ModDrv")) == "zLD") {
            // DataPath names the files' stem ("./modules/lexdict/zld/strongsgreek/dict"), the
            // library's AbsoluteDataPath only its folder.
            std::string prefix = Entry(module, "AbsoluteDataPath");
            const std::string stem = Entry(module, "DataPath");
            if (!prefix.empty() && prefix.back() != '/') prefix += '/';
            const std::string base = stem.substr(stem.rfind('/') + 1);
            prefix += base;
            for (const auto& [index, data] : {std::pair{".idx", ".dat"}, {".zdx", ".zdt"}}) {
                if (IndexFitsData(prefix + index, prefix + data)) continue;
                SetError(std::string(name) + ": the module is damaged (" + base + index + " and " +
                             base + data + " do not match: one is missing or cut short)",
                         error, error_size);
                return 1;
            }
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
