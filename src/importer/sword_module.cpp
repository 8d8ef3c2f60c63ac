// The shared module zdimport loads for --sword: libsword's manager, one module and its walk,
// behind the C seam of sword_module.h. Everything else of the import stays in zdimport.
#include "importer/sword_module.h"

#include <localemgr.h>
#include <swmgr.h>
#include <swmodule.h>
#include <versekey.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace {

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

void SetError(const std::string& line, char* error, std::size_t size) {
    if (size == 0) return;
    std::size_t n = line.size() < size - 1 ? line.size() : size - 1;
    std::memcpy(error, line.data(), n);
    error[n] = '\0';
}

struct Reader {
    // The walk's own key, which the module reads through (so it outlives the manager and its
    // modules): the module's ++ looks up the entries of both the verse it leaves and the one it
    // reaches, and reading the entry looks it up again; stepped here, the module looks it up once.
    std::unique_ptr<sword::VerseKey> walk;
    sword::SWMgr manager;
    sword::SWModule* module = nullptr;
    bool started = false;
    std::string stripped;
};

void* Open(const char* name, int* osis, char* error, std::size_t error_size) {
    try {
        // Book names come from the versification, not from a locale: loading every locale of
        // the library would double the memory and the time for names never used.
        sword::LocaleMgr::setSystemLocaleMgr(new sword::LocaleMgr("/nonexistent/"));
        auto reader = std::make_unique<Reader>();
        // stripText() uses the strip filters every manager installs; no render filters.
        for (const char* option :
             {"Footnotes", "Strong's Numbers", "Morphological Tags", "Headings", "Cross-references",
              "Lemmas", "Words of Christ in Red"}) {
            reader->manager.setGlobalOption(option, "Off");
        }
        std::string module_name(name);
        reader->module = reader->manager.getModule(module_name.c_str());
        if (reader->module == nullptr) {
            std::string installed;
            for (const auto& [key, m] : reader->manager.getModules()) {
                if (std::string_view(m->getType()) != sword::SWMgr::MODTYPE_BIBLES) continue;
                installed += (installed.empty() ? "" : ", ") + std::string(key.c_str());
            }
            SetError("no SWORD module " + module_name + " is installed (Bible texts: " +
                         (installed.empty() ? std::string("none") : installed) + ")",
                     error, error_size);
            return nullptr;
        }
        if (dynamic_cast<sword::VerseKey*>(reader->module->getKey()) == nullptr ||
            std::string_view(reader->module->getType()) != sword::SWMgr::MODTYPE_BIBLES) {
            SetError("the SWORD module " + module_name + " is not a Bible text", error, error_size);
            return nullptr;
        }
        const char* source_type = reader->module->getConfigEntry("SourceType");
        *osis = source_type != nullptr && SameText(source_type, "OSIS");
        sword::SWKey* walk = reader->module->createKey();
        reader->walk.reset(dynamic_cast<sword::VerseKey*>(walk));
        if (reader->walk == nullptr) {
            delete walk;
            SetError("the SWORD module " + module_name + " is not a Bible text", error, error_size);
            return nullptr;
        }
        reader->walk->setIntros(true);
        reader->walk->setPersist(true);
        reader->module->setKey(reader->walk.get());
        return reader.release();
    } catch (const std::exception& e) {
        SetError(std::string("the SWORD library failed: ") + e.what(), error, error_size);
    } catch (...) {
        SetError("the SWORD library failed", error, error_size);
    }
    return nullptr;
}

int Next(void* handle, ZdSwordEntry* entry) {
    auto* r = static_cast<Reader*>(handle);
    sword::VerseKey& walk = *r->walk;
    if (!r->started) {
        r->started = true;
        walk.setPosition(sword::TOP);
    } else {
        walk.increment();
    }
    if (walk.popError()) return 0;
    entry->testament = walk.getTestament();
    entry->book = walk.getBook();
    entry->chapter = walk.getChapter();
    entry->verse = walk.getVerse();
    entry->book_name = entry->testament != 0 && entry->book != 0 ? walk.getOSISBookName() : "";
    entry->raw = r->module->getRawEntry();
    return 1;
}

const char* Strip(void* handle) {
    auto* r = static_cast<Reader*>(handle);
    r->stripped = r->module->stripText();
    return r->stripped.c_str();
}

void Close(void* handle) { delete static_cast<Reader*>(handle); }

const ZdSwordApi kApi = {kZdSwordApiVersion, Open, Next, Strip, Close};

}  // namespace

extern "C" __attribute__((visibility("default"))) const ZdSwordApi* zd_sword_api() { return &kApi; }
