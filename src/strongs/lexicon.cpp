/*
 * Looks up Strong's numbers in a Greek SQLite table and a Hebrew XML file and returns LexiconEntry
 * records keyed by number. LookUp splits the numbers by language, asks that language's reader,
 * then hands what is left to ReadSwordLexicon. Both readers use expat, whose callbacks get their
 * struct back as `self` and gather text in pieces: the Greek one parses a small fragment per
 * database row, the Hebrew one streams the file in blocks and picks out the wanted entries. A
 * reader that fails sets `problem` and returns an empty map, so nothing half read gets through.
 */
#include "strongs/lexicon.h"

#include <expat.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

#include "strongs/entry_text.h"
#include "strongs/sword_lexicon.h"

namespace zd::strongs {
namespace {

// The greekstrong table's definitions are XML fragments without a root; expat reads them inside
// one, and gathers the text of each part and the attributes of <greek>.
struct GreekDefinition {
    std::string def, kjv, derivation, text;
    std::string unicode, translit, pronunciation;
    // The open elements, outermost first; the added root <d> is at the bottom, so an element at
    // the top of the fragment sees a size of 2.
    std::vector<std::string> stack;
    bool first_greek = true;

    static void OnStart(void* self, const XML_Char* name, const XML_Char** attrs) {
        auto* g = static_cast<GreekDefinition*>(self);
        std::string n = name;
        g->stack.push_back(n);
        // expat passes attributes as name, value, name, value, ending in a null pointer, hence the
        // step of 2. An absent attribute reads as an empty string.
        auto attr = [&](const char* key) -> std::string {
            for (int i = 0; attrs[i] != nullptr; i += 2)
                if (std::strcmp(attrs[i], key) == 0) return attrs[i + 1];
            return {};
        };
        if (n == "greek") {
            // The first <greek> is the entry's own word; later ones are words it comes from.
            if (g->first_greek && g->stack.size() == 2) {
                g->unicode = attr("unicode");
                g->translit = attr("translit");
                g->first_greek = false;
            } else {
                // The word stands in an attribute, not in character data, so it is put into the
                // running text here; otherwise the sentence would have a gap.
                g->Text(attr("unicode"));
            }
        } else if (n == "pronunciation") {
            g->pronunciation = attr("strongs");
        } else if (n == "strongsref" || n == "see") {
            std::string ref = attr("strongs");
            // A reference has no text of its own either: language "HEBREW" with strongs "7225"
            // becomes "H7225" in the sentence, and any other language gets "G". A <see> adds
            // nothing to the text.
            if (n == "strongsref") g->Text((attr("language") == "HEBREW" ? "H" : "G") + ref);
        }
    }
    static void OnEnd(void* self, const XML_Char*) {
        static_cast<GreekDefinition*>(self)->stack.pop_back();
    }
    static void OnText(void* self, const XML_Char* s, int len) {
        // `s` has no terminating zero, and expat may deliver one stretch of text in several calls,
        // so the pieces are appended.
        static_cast<GreekDefinition*>(self)->Text(std::string(s, static_cast<std::size_t>(len)));
    }
    void Text(const std::string& t) {
        // Searches from the innermost element outwards, so text inside a nested element still
        // counts for the part around it. Text outside the three parts goes to `text` and so stays
        // out of the definition, usage and derivation.
        for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
            if (*it == "strongs_def") return void(def += t);
            if (*it == "kjv_def") return void(kjv += t);
            if (*it == "strongs_derivation") return void(derivation += t);
        }
        text += t;
    }
};

// Returns false when the fragment is not well-formed; `out` may then be partly filled and must not
// be used.
bool ReadGreekDefinition(const std::string& xml, GreekDefinition& out) {
    XML_Parser parser = XML_ParserCreate("UTF-8");
    if (parser == nullptr) return false;
    XML_SetUserData(parser, &out);
    XML_SetElementHandler(parser, GreekDefinition::OnStart, GreekDefinition::OnEnd);
    XML_SetCharacterDataHandler(parser, GreekDefinition::OnText);
    std::string doc = "<d>" + xml + "</d>";
    bool ok =
        XML_Parse(parser, doc.data(), static_cast<int>(doc.size()), XML_TRUE) != XML_STATUS_ERROR;
    XML_ParserFree(parser);
    return ok;
}

// Collapsing first brings the ":--" mark to the very start; the last trim removes a blank that
// stood behind it. " :-- word" becomes ":-- word", then " word", then "word".
std::string KjvUsage(const std::string& kjv) {
    std::string u = CollapseBlanks(kjv);
    if (u.starts_with(":--")) u = u.substr(3);
    return TrimBlanks(u);
}

}  // namespace

std::string GreekLexiconPath() {
    const char* env = std::getenv("ZANDORE_GREEK_LEXICON");
    return env != nullptr ? env : "/usr/share/bibledit/databases/greekstrong.sqlite";
}

std::string HebrewLexiconPath() {
    const char* env = std::getenv("ZANDORE_HEBREW_LEXICON");
    return env != nullptr ? env : "/usr/share/bibledit/sources/hebrewlexicon/HebrewStrong.xml";
}

// Keeps the text before the first comma, semicolon or opening bracket: "beginning, origin" gives
// "beginning". A definition that starts with one of them, such as "(properly) first", would leave
// nothing, so it is returned whole.
std::string ShortGloss(const std::string& definition) {
    std::string d = CollapseBlanks(definition);
    std::size_t cut = d.find_first_of(",;(");
    std::string g = TrimBlanks(d.substr(0, cut));
    return g.empty() ? d : g;
}

std::map<Number, LexiconEntry> ReadGreekLexicon(const std::string& path,
                                                const std::vector<Number>& numbers,
                                                std::string& problem) {
    std::map<Number, LexiconEntry> found;
    sqlite3* db = nullptr;
    // Read only, and never made: a missing file is no lexicon, not a new empty database.
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    // SQLite usually hands out a connection even when opening fails, and that one must be closed
    // too, so it is owned before `rc` is tested. The error text is copied into `problem` before
    // the close.
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> close(db, sqlite3_close);
    if (rc != SQLITE_OK) {
        problem = path + ": " + (db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        return found;
    }
    sqlite3_stmt* raw = nullptr;
    // SQLite opens a file lazily, so one that is no database, or lacks the table or its columns,
    // is first noticed here.
    if (sqlite3_prepare_v2(db, "SELECT lemma, definition FROM greekstrong WHERE id = ?1", -1, &raw,
                           nullptr) != SQLITE_OK) {
        problem = path + ": not the Greek lexicon (" + sqlite3_errmsg(db) + ")";
        return found;
    }
    // Declared after `close`, so it is destroyed first: sqlite3_close refuses a connection that
    // still has an unfinalized statement.
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, sqlite3_finalize);
    for (const Number& n : numbers) {
        // A number given twice is queried once, unless it was not found the first time.
        if (n.language != 'G' || found.count(n)) continue;
        std::string id = Label(n);
        // A statement that has been stepped must be reset before a new value can be bound to it.
        sqlite3_reset(raw);
        sqlite3_bind_text(raw, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        rc = sqlite3_step(raw);
        // No row means the table lacks this number: no error, the entry is just absent from the
        // result.
        if (rc == SQLITE_DONE) continue;
        if (rc != SQLITE_ROW) {
            problem = path + ": " + sqlite3_errmsg(db);
            // Drops the entries already read, so that the caller treats every number as
            // unanswered.
            return {};
        }
        // Copies the text at once, since SQLite's pointer is good only until the next step or
        // reset. The byte count is asked for after the text, so it belongs to the UTF-8 form. NULL
        // becomes an empty string.
        auto column = [&](int i) {
            const unsigned char* t = sqlite3_column_text(raw, i);
            return t == nullptr
                       ? std::string()
                       : std::string(reinterpret_cast<const char*>(t),
                                     static_cast<std::size_t>(sqlite3_column_bytes(raw, i)));
        };
        LexiconEntry e;
        e.number = n;
        e.lemma = column(0);
        GreekDefinition g;
        if (ReadGreekDefinition(column(1), g)) {
            // The definition's own Greek word takes precedence over the lemma column, which stays
            // as the fallback.
            if (!g.unicode.empty()) e.lemma = g.unicode;
            e.transliteration = g.translit;
            e.pronunciation = g.pronunciation;
            e.definition = CollapseBlanks(g.def);
            e.usage = KjvUsage(g.kjv);
            e.derivation = CollapseBlanks(g.derivation);
        } else {
            e.definition = CollapseBlanks(column(1));  // not XML: shown as it stands
        }
        e.gloss = ShortGloss(e.definition);
        found[n] = std::move(e);
    }
    return found;
}

namespace {

// HebrewStrong.xml: <entry id="H7225"><w xlit=".." pron="..">רֵאשִׁית</w><source>..</source>
// <meaning>.. <def>first</def> ..</meaning><usage>..</usage></entry>.
struct HebrewReader {
    // A set, so repeated numbers count once and its size can be compared with the number of
    // entries found.
    std::set<int> wanted;
    std::map<Number, LexiconEntry>* found = nullptr;
    LexiconEntry entry;
    bool in_entry = false, first_def = true;
    std::string part;  // the element of the entry being read: w, source, meaning, usage
    // `depth` counts the open elements and `part_depth` is its value where `part` began; the two
    // being equal tells the part's own tags and text from those of elements nested in it.
    int part_depth = 0, depth = 0;
    std::string first_def_text;
    bool in_def = false;

    static std::string Attr(const XML_Char** attrs, const char* key) {
        for (int i = 0; attrs[i] != nullptr; i += 2)
            if (std::strcmp(attrs[i], key) == 0) return attrs[i + 1];
        return {};
    }
    static void OnStart(void* self, const XML_Char* name, const XML_Char** attrs) {
        auto* h = static_cast<HebrewReader*>(self);
        ++h->depth;
        std::string n = name;
        // The parser does no namespace processing, so a prefix is still in the name: "x:entry" is
        // taken as "entry".
        if (std::size_t colon = n.rfind(':'); colon != std::string::npos) n = n.substr(colon + 1);
        if (n == "entry") {
            std::optional<Number> number = ParseNumber(Attr(attrs, "id"));
            // False for an entry not asked for, which makes the callbacks pass over its contents.
            h->in_entry = number && number->language == 'H' && h->wanted.count(number->value);
            if (h->in_entry) {
                h->entry = LexiconEntry{};
                h->entry.number = *number;
                h->first_def = true;
                h->first_def_text.clear();
            }
            return;
        }
        if (!h->in_entry) return;
        // Only the outermost of these elements opens a part. A <w> inside <source> leaves `part`
        // at "source", so its text joins the derivation and its attributes do not overwrite the
        // entry's own.
        if (h->part.empty() && (n == "w" || n == "source" || n == "meaning" || n == "usage")) {
            h->part = n;
            h->part_depth = h->depth;
            if (n == "w") {
                h->entry.transliteration = Attr(attrs, "xlit");
                h->entry.pronunciation = Attr(attrs, "pron");
            }
        } else if (n == "def" && h->part == "meaning") {
            h->in_def = true;
        }
    }
    static void OnEnd(void* self, const XML_Char* name) {
        auto* h = static_cast<HebrewReader*>(self);
        std::string n = name;
        if (std::size_t colon = n.rfind(':'); colon != std::string::npos) n = n.substr(colon + 1);
        if (h->in_entry && n == "entry") {
            LexiconEntry& e = h->entry;
            e.lemma = CollapseBlanks(e.lemma);
            e.definition = CollapseBlanks(e.definition);
            e.usage = CollapseBlanks(e.usage);
            e.derivation = CollapseBlanks(e.derivation);
            e.gloss = h->first_def_text.empty() ? ShortGloss(e.definition)
                                                : CollapseBlanks(h->first_def_text);
            (*h->found)[e.number] = e;
            h->in_entry = false;
        } else if (n == "def") {
            // Only a <def> inside <meaning> set in_def. Once the first has closed, later ones add
            // to the definition but no longer to the gloss.
            if (h->in_def) h->first_def = false;
            h->in_def = false;
        }
        // Must run before `depth` is lowered, while it still counts the closing element. With a
        // part begun at depth 3, the end of a nested element at depth 4 leaves it open, and its
        // own end at 3 clears it.
        if (!h->part.empty() && h->depth == h->part_depth) h->part.clear();
        --h->depth;
    }
    static void OnText(void* self, const XML_Char* s, int len) {
        auto* h = static_cast<HebrewReader*>(self);
        if (!h->in_entry || h->part.empty()) return;
        std::string t(s, static_cast<std::size_t>(len));
        // The lemma takes only text directly inside <w>; the other parts take nested text as well.
        if (h->part == "w" && h->depth == h->part_depth) h->entry.lemma += t;
        if (h->part == "source") h->entry.derivation += t;
        if (h->part == "meaning") {
            h->entry.definition += t;
            if (h->in_def && h->first_def) h->first_def_text += t;
        }
        if (h->part == "usage") h->entry.usage += t;
    }
};

}  // namespace

std::map<Number, LexiconEntry> ReadHebrewLexicon(const std::string& path,
                                                 const std::vector<Number>& numbers,
                                                 std::string& problem) {
    std::map<Number, LexiconEntry> found;
    HebrewReader reader;
    reader.found = &found;
    for (const Number& n : numbers)
        if (n.language == 'H') reader.wanted.insert(n.value);
    // With no Hebrew number wanted, the file is not opened and cannot cause a problem message.
    if (reader.wanted.empty()) return found;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        problem = path + ": " + std::strerror(errno);
        return found;
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> close(file, std::fclose);
    // No encoding is forced: expat goes by the document's own declaration.
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (parser == nullptr) {
        problem = path + ": no memory for the XML parser";
        return found;
    }
    std::unique_ptr<XML_ParserStruct, void (*)(XML_Parser)> free_parser(parser, XML_ParserFree);
    XML_SetUserData(parser, &reader);
    XML_SetElementHandler(parser, HebrewReader::OnStart, HebrewReader::OnEnd);
    XML_SetCharacterDataHandler(parser, HebrewReader::OnText);
    std::vector<char> block(64 * 1024);
    for (;;) {
        std::size_t n = std::fread(block.data(), 1, block.size(), file);
        // A short read means the end or an error, and ferror tells which. A file of exactly
        // 131,072 bytes gives two full blocks and then one of 0 bytes, which still reaches the
        // parser as the last.
        bool last = n < block.size();
        if (last && std::ferror(file)) {
            problem = path + ": " + std::strerror(errno);
            return {};
        }
        // Passing `last` lets expat report a document that breaks off with elements still open.
        if (XML_Parse(parser, block.data(), static_cast<int>(n), last) == XML_STATUS_ERROR) {
            problem = path + " line " + std::to_string(XML_GetCurrentLineNumber(parser)) +
                      ": not the Hebrew lexicon (" + XML_ErrorString(XML_GetErrorCode(parser)) +
                      ")";
            return {};
        }
        // Entries are stored at their end tag, so once the counts match the wanted ones are
        // complete and the rest of the file is left unread; damage further on is not noticed.
        if (last || found.size() == reader.wanted.size()) break;
    }
    return found;
}

namespace {

// Tests whether the file can be opened for reading, so one without read permission counts as
// missing too.
bool FileStands(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    std::fclose(f);
    return true;
}

}  // namespace

// Numbers that no source holds are simply absent from the map, without a message of their own, so
// a caller has to check for each. `problems` is only appended to.
std::map<Number, LexiconEntry> LookUp(const std::vector<Number>& numbers,
                                      std::vector<std::string>& problems) {
    std::map<Number, LexiconEntry> all;
    for (char language : {'G', 'H'}) {
        std::vector<Number> wanted;
        for (const Number& n : numbers)
            if (n.language == language) wanted.push_back(n);
        if (wanted.empty()) continue;
        // bibledit-data's file first: its entries keep the word's parts apart (transliteration,
        // pronunciation, the KJV's renderings) and its Hebrew has the vowel points; SWORD's
        // module answers the numbers it does not (absent, damaged, or without the entry).
        const std::string path = language == 'G' ? GreekLexiconPath() : HebrewLexiconPath();
        std::string file_problem;
        std::map<Number, LexiconEntry> found = language == 'G'
                                                   ? ReadGreekLexicon(path, wanted, file_problem)
                                                   : ReadHebrewLexicon(path, wanted, file_problem);
        // After a failed read `found` is empty, so all the wanted numbers of this language land
        // here.
        std::vector<Number> left;
        for (const Number& n : wanted)
            if (!found.count(n)) left.push_back(n);
        // Stays kAbsent when nothing is left to ask the module.
        SwordLexicon sword = SwordLexicon::kAbsent;
        std::string sword_problem;
        if (!left.empty()) sword = ReadSwordLexicon(language, left, found, sword_problem);
        // A missing file is no problem where the module answered; a damaged one always is.
        if (!file_problem.empty() && (FileStands(path) || sword != SwordLexicon::kRead)) {
            // Reached with the file standing but damaged, or with the module not read; the
            // addition is only for the case where neither source is there.
            if (!FileStands(path) && sword == SwordLexicon::kAbsent)
                file_problem +=
                    std::string(" (nor is SWORD's ") + SwordLexiconName(language) + " installed)";
            problems.push_back(file_problem);
        }
        // Reported even when the file answered some of the numbers, since those in `left` may
        // still lack an entry.
        if (sword == SwordLexicon::kFailed) problems.push_back(sword_problem);
        all.merge(found);
    }
    return all;
}

}  // namespace zd::strongs
