#include "importer/sword_source.h"

#include "books/book_names.h"
#include "importer/osis_text.h"
#include "importer/strongs_tagger.h"
#include "importer/sword_module.h"
#include "platform/process.h"
#include "platform/shared_module.h"

namespace zd::importer {

using platform::LoadFromModuleBesideProgram;

#ifndef ZD_HAVE_SWORD

bool SwordAvailable() { return false; }

SwordCounts ReadSwordModule(std::string_view, VerseSink&) {
    throw ImportError(
        "this zdimport was built without SWORD (install libsword-dev and build again)");
}

#else

bool SwordAvailable() { return true; }

namespace {

bool HasWords(std::string_view text) {
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return true;
    }
    return false;
}

// libsword and its forty libraries are loaded only here, so that zdimport starts as fast as
// the other programs when no SWORD module is asked for.
const ZdSwordApi& SwordLibrary() {
    static const ZdSwordApi* api = nullptr;
    if (api != nullptr) return *api;
    std::string error;
    void* symbol = LoadFromModuleBesideProgram(ZD_SWORD_MODULE_PATH, ZD_SWORD_API_SYMBOL, error);
    if (symbol == nullptr) {
        // Most often libsword itself is missing: the package only recommends it.
        throw ImportError("SWORD modules cannot be read: " + error +
                          "; --sword needs libsword: apt-get install " ZD_SWORD_PACKAGE);
    }
    const ZdSwordApi* found = reinterpret_cast<const ZdSwordApi* (*)()>(symbol)();
    if (found == nullptr || found->version != kZdSwordApiVersion) {
        throw ImportError("SWORD modules cannot be read: " ZD_SWORD_MODULE_PATH
                          " is from another build of zdimport");
    }
    api = found;
    return *api;
}

// libsword reads a module a block (for most, a book) at a time, each into new buffers of
// megabytes (twenty times the compressed block is reserved for it). glibc's thresholds slide up
// after the first such buffer is freed, and the heap then keeps the largest book's buffers, and
// smaller ones beside them, to the end. Fixed, the heap's free top past 4 MB goes back to the
// system and a buffer past 8 MB is a mapping of its own: the WEB's peak is 3 MB lower, its time
// the same (bench/bench_zdimport.sh).
void KeepTheHeapOfBlocksSmall() { platform::FixHeapThresholds(8 * 1024 * 1024, 4 * 1024 * 1024); }

}  // namespace

SwordCounts ReadSwordModule(std::string_view name, VerseSink& sink) {
    KeepTheHeapOfBlocksSmall();
    const ZdSwordApi& sword = SwordLibrary();
    std::string module_name(name);
    char error[1024] = "";
    int osis_markup = 0;
    void* reader = sword.open(module_name.c_str(), &osis_markup, error, sizeof error);
    if (reader == nullptr) throw ImportError(error);
    struct Close {
        const ZdSwordApi& sword;
        void* reader;
        ~Close() { sword.close(reader); }
    } close{sword, reader};
    bool osis = osis_markup != 0;

    SwordCounts counts;
    OsisFragment fragment;
    std::vector<strongs::Mark> lenient;
    std::string text, title, book_name;
    int last_book = -1, book = 0;
    ZdSwordEntry entry;
    while (sword.next(reader, &entry) != 0) {
        // Book 0 holds the module's and the testaments' introductions.
        if (entry.testament == 0 || entry.book == 0) continue;
        int index = entry.testament * 1000 + entry.book;
        if (index != last_book) {
            last_book = index;
            book_name = entry.book_name;
            book = books::FindBook(book_name);
            if (book == 0) {
                throw ImportError(module_name + ": unknown book \"" + book_name + "\"");
            }
        }
        const char* raw = entry.raw;
        if (raw == nullptr || !HasWords(raw)) {
            if (entry.chapter != 0 && entry.verse != 0) ++counts.empty;
            continue;
        }
        bool tagged = osis && fragment.Read(raw, text, title);
        lenient.clear();
        if (!tagged) {
            // Before the filter, which may reuse the entry's buffer.
            if (osis) lenient = LenientMarks(raw);
            text = sword.strip(reader);
            title.clear();
            ++counts.filtered;
        }
        // Markup without words (a paragraph's end) is an empty verse too.
        if (!HasWords(text) && !HasWords(title)) {
            if (entry.chapter != 0 && entry.verse != 0) ++counts.empty;
            continue;
        }
        SourceVerse v;
        v.file = name;
        v.name = book_name;
        v.book = book;
        v.chapter = entry.chapter;
        if (v.chapter > kMaxNumber || entry.verse > kMaxNumber) {
            throw ImportError(module_name + ": " + book_name + " " + std::to_string(v.chapter) +
                              ":" + std::to_string(entry.verse) +
                              " is above 253, the highest chapter or verse a reference can hold");
        }
        if (!title.empty()) {
            v.verse = 0;
            v.title = true;
            v.text = title;
            if (tagged) v.marks = fragment.title_marks();
            sink.Verse(v);
            v.title = false;
        }
        v.verse = entry.verse;
        v.text = text;
        v.marks = {};
        if (tagged) {
            v.marks = fragment.marks();
        } else {
            v.marks = lenient;
        }
        sink.Verse(v);
    }
    return counts;
}

#endif

}  // namespace zd::importer
