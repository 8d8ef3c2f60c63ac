#include "importer/sword_source.h"

#ifdef ZD_HAVE_SWORD
#include <localemgr.h>
#include <swmgr.h>
#include <swmodule.h>
#include <versekey.h>
#endif

#include "books/book_names.h"
#include "importer/osis_text.h"

namespace zd::importer {

#ifndef ZD_HAVE_SWORD

bool SwordAvailable() { return false; }

SwordCounts ReadSwordModule(std::string_view, VerseSink&) {
    throw ImportError("this zdimport was built without SWORD (install libsword-dev and build again)");
}

#else

bool SwordAvailable() { return true; }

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

bool HasWords(std::string_view text) {
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return true;
    }
    return false;
}

}  // namespace

SwordCounts ReadSwordModule(std::string_view name, VerseSink& sink) {
    // Book names come from the versification, not from a locale: loading every locale of the
    // library would double the memory and the start-up time for names never used.
    sword::LocaleMgr::setSystemLocaleMgr(new sword::LocaleMgr("/nonexistent/"));
    // stripText() uses the strip filters every manager installs; no render filters are needed.
    sword::SWMgr manager;
    for (const char* option : {"Footnotes", "Strong's Numbers", "Morphological Tags", "Headings",
                               "Cross-references", "Lemmas", "Words of Christ in Red"}) {
        manager.setGlobalOption(option, "Off");
    }
    std::string module_name(name);
    sword::SWModule* module = manager.getModule(module_name.c_str());
    if (module == nullptr) {
        std::string installed;
        for (const auto& [key, m] : manager.getModules()) {
            if (std::string_view(m->getType()) != sword::SWMgr::MODTYPE_BIBLES) continue;
            installed += (installed.empty() ? "" : ", ") + std::string(key.c_str());
        }
        throw ImportError("no SWORD module " + module_name + " is installed (Bible texts: " +
                          (installed.empty() ? std::string("none") : installed) + ")");
    }
    auto* key = dynamic_cast<sword::VerseKey*>(module->getKey());
    if (key == nullptr ||
        std::string_view(module->getType()) != sword::SWMgr::MODTYPE_BIBLES) {
        throw ImportError("the SWORD module " + module_name + " is not a Bible text");
    }
    const char* source_type = module->getConfigEntry("SourceType");
    bool osis = source_type != nullptr && SameText(source_type, "OSIS");
    key->setIntros(true);

    SwordCounts counts;
    OsisFragment fragment;
    std::string text, title, book_name;
    int last_book = -1, book = 0;
    for ((*module) = sword::TOP; !module->popError(); (*module)++) {
        // Book 0 holds the module's and the testaments' introductions.
        if (key->getTestament() == 0 || key->getBook() == 0) continue;
        int index = key->getTestament() * 1000 + key->getBook();
        if (index != last_book) {
            last_book = index;
            book_name = key->getOSISBookName();
            book = books::FindBook(book_name);
            if (book == 0) {
                throw ImportError(module_name + ": unknown book \"" + book_name + "\"");
            }
        }
        const char* raw = module->getRawEntry();
        if (raw == nullptr || !HasWords(raw)) {
            if (key->getChapter() != 0 && key->getVerse() != 0) ++counts.empty;
            continue;
        }
        if (!osis || !fragment.Read(raw, text, title)) {
            text = module->stripText();
            title.clear();
            ++counts.filtered;
        }
        // Markup without words (a paragraph's end) is an empty verse too.
        if (!HasWords(text) && !HasWords(title)) {
            if (key->getChapter() != 0 && key->getVerse() != 0) ++counts.empty;
            continue;
        }
        SourceVerse v;
        v.file = name;
        v.name = book_name;
        v.book = book;
        v.chapter = key->getChapter();
        if (v.chapter > kMaxNumber || key->getVerse() > kMaxNumber) {
            throw ImportError(module_name + ": " + book_name + " " + std::to_string(v.chapter) +
                              ":" + std::to_string(key->getVerse()) +
                              " is above 253, the highest chapter or verse a reference can hold");
        }
        if (!title.empty()) {
            v.verse = 0;
            v.title = true;
            v.text = title;
            sink.Verse(v);
            v.title = false;
        }
        v.verse = key->getVerse();
        v.text = text;
        sink.Verse(v);
    }
    return counts;
}

#endif

}  // namespace zd::importer
