#include "strongs/sword_lexicon.h"

#include <expat.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/shared_module.h"
#include "strongs/entry_text.h"
#include "strongs/sword_lexicon_api.h"

namespace zd::strongs {

using platform::LoadFromModuleBesideProgram;

namespace {

// The records the child sends: 'E' key 0x1F entry 0x1E for an entry, '!' line 0x1E for the
// problem that ended it.
constexpr char kField = '\x1f', kRecord = '\x1e';
constexpr char kFirstKey[] = "00001";  // the key of entry 1

// The parts of an <entryFree>: the first plain <orth> is the word, <orth type="trans"> its
// transliteration, <pron> the pronunciation, <def> the sense with <orig> (the Greek's
// derivation) inside it.
struct TeiEntry {
    std::string lemma, transliteration, pronunciation, def, orig, loose;
    std::vector<std::string> parts;  // the part each open element is in
    // Only the first of each: later ones belong to the words a derivation names.
    bool entry = false, had_lemma = false, had_trans = false, had_pron = false;

    static void OnStart(void* self, const XML_Char* name, const XML_Char** attrs) {
        auto* t = static_cast<TeiEntry*>(self);
        std::string n = name, type;
        for (int i = 0; attrs[i] != nullptr; i += 2)
            if (std::strcmp(attrs[i], "type") == 0) type = attrs[i + 1];
        // Text straight inside the entry (a Greek derivation without <orig>) is "loose".
        const std::string parent = t->parts.empty() ? std::string() : t->parts.back();
        const std::string inherited = parent.empty() ? "loose" : parent;
        std::string part = parent;
        if (n == "entryFree") {
            t->entry = true;
            part = "loose";
        } else if (n == "orth" && type == "writing") {
            part = "skip";  // the word in Beta code
        } else if (n == "orth" && type == "trans") {
            part = t->had_trans ? inherited : "trans";
            t->had_trans = true;
        } else if (n == "orth") {
            part = t->had_lemma ? inherited : "lemma";
            t->had_lemma = true;
        } else if (n == "pron") {
            part = t->had_pron ? inherited : "pron";
            t->had_pron = true;
        } else if (n == "def") {
            part = "def";
        } else if (n == "orig" && parent == "def") {
            part = "orig";
        } else if (n == "lb") {
            t->Text(parent, " ");
        }
        t->parts.push_back(part);
    }
    static void OnEnd(void* self, const XML_Char*) {
        static_cast<TeiEntry*>(self)->parts.pop_back();
    }
    static void OnText(void* self, const XML_Char* s, int len) {
        auto* t = static_cast<TeiEntry*>(self);
        if (t->parts.empty()) return;
        t->Text(t->parts.back(), std::string(s, static_cast<std::size_t>(len)));
    }
    void Text(const std::string& part, const std::string& text) {
        if (part == "lemma") lemma += text;
        if (part == "trans") transliteration += text;
        if (part == "pron") pronunciation += text;
        if (part == "def") def += text;
        if (part == "orig") orig += text;
        if (part == "loose") loose += text;
    }
};

struct Gathered {
    std::string bytes;
};

void OnFound(void* context, const char* key, const char* entry) {
    AppendSwordRecord(static_cast<Gathered*>(context)->bytes, key, entry);
}

// In the child: loads the module, looks the keys up, writes the records to `fd` and ends.
[[noreturn]] void LookUpInChild(int fd, const char* name, const std::vector<std::string>& keys) {
    alarm(20);  // a module that makes the library loop ends the look-up
#if !defined(__SANITIZE_ADDRESS__)
    // A damaged index can ask for gigabytes: refused at once instead of after a long swap. (The
    // address sanitizer's shadow memory would not fit under the limit.)
    const rlimit memory{1L << 30, 1L << 30};
    ::setrlimit(RLIMIT_AS, &memory);
#endif
    // The library's own complaints ("corrupt data during decompression") would stand on
    // zdfind's standard error as they come; what went wrong is said once, through the pipe.
    if (int null = ::open("/dev/null", O_WRONLY); null >= 0) ::dup2(null, 2);
    Gathered out;
    std::string error;
    void* symbol =
        LoadFromModuleBesideProgram(ZD_LEXICON_MODULE_PATH, ZD_LEXICON_API_SYMBOL, error);
    const ZdLexiconApi* api =
        symbol != nullptr ? reinterpret_cast<const ZdLexiconApi* (*)()>(symbol)() : nullptr;
    int status = 3;
    if (api == nullptr || api->version != kZdLexiconApiVersion) {
        out.bytes =
            "!" + (symbol == nullptr ? error : "the module is from another build") + kRecord;
    } else {
        std::vector<const char*> list;
        for (const std::string& k : keys) list.push_back(k.c_str());
        char line[1024] = "";
        status = api->look_up(name, list.data(), static_cast<int>(list.size()), OnFound, &out, line,
                              sizeof line);
        if (status != 0) out.bytes = std::string("!") + line + kRecord;
    }
    for (std::size_t at = 0; at < out.bytes.size();) {
        ssize_t n = ::write(fd, out.bytes.data() + at, out.bytes.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        at += static_cast<std::size_t>(n);
    }
    ::_exit(status == 0 ? 0 : 1);
}

}  // namespace

const char* SwordLexiconName(char language) {
    return language == 'G' ? "StrongsGreek" : "StrongsHebrew";
}

bool ParseSwordEntry(const std::string& markup, Number number, LexiconEntry& entry) {
    TeiEntry t;
    XML_Parser parser = XML_ParserCreate("UTF-8");
    if (parser == nullptr) return false;
    XML_SetUserData(parser, &t);
    XML_SetElementHandler(parser, TeiEntry::OnStart, TeiEntry::OnEnd);
    XML_SetCharacterDataHandler(parser, TeiEntry::OnText);
    std::string doc = "<d>" + markup + "</d>";
    bool ok =
        XML_Parse(parser, doc.data(), static_cast<int>(doc.size()), XML_TRUE) != XML_STATUS_ERROR;
    XML_ParserFree(parser);
    if (!ok || !t.entry || CollapseBlanks(t.lemma, true).empty()) return false;
    entry = LexiconEntry{};
    entry.number = number;
    entry.lemma = CollapseBlanks(t.lemma, true);
    entry.transliteration = CollapseBlanks(t.transliteration, true);
    entry.pronunciation = CollapseBlanks(t.pronunciation, true);
    std::string def = CollapseBlanks(t.def, true);
    // The KJV's renderings stand behind ":--" (Greek) or ": -" (Hebrew).
    std::size_t usage = def.find(":--");
    std::size_t skip = 3;
    if (usage == std::string::npos) {
        usage = def.find(": -");
        skip = 3;
    }
    if (usage != std::string::npos) {
        entry.usage = TrimBlanks(def.substr(usage + skip));
        def = TrimBlanks(def.substr(0, usage));
    }
    entry.derivation = CollapseBlanks(t.orig.empty() ? t.loose : t.orig, true);
    if (!entry.derivation.empty() && def.starts_with(entry.derivation)) {
        def = TrimBlanks(def.substr(entry.derivation.size()));
    } else if (entry.derivation.empty() && number.language == 'H') {
        // A Hebrew sense opens with where the word comes from, up to the first ';'.
        if (std::size_t semi = def.find(';'); semi != std::string::npos) {
            entry.derivation = TrimBlanks(def.substr(0, semi + 1));
            def = TrimBlanks(def.substr(semi + 1));
        }
    }
    entry.definition = def;
    entry.gloss = ShortGloss(def);
    return true;
}

void AppendSwordRecord(std::string& records, const char* key, const char* entry) {
    records.push_back('E');
    records += key;
    records.push_back(kField);
    // No XML holds a record mark: one inside a damaged entry is sent as a field mark, so the
    // entry stays one record (and is found damaged) instead of ending early and the rest of
    // its bytes being read as records of their own.
    for (const char* c = entry; *c != '\0'; ++c) records.push_back(*c == kRecord ? kField : *c);
    records.push_back(kRecord);
}

SwordLexicon JudgeSwordLookUp(char language, const std::map<std::string, Number>& of_key,
                              bool probe, std::string_view bytes, int status,
                              std::map<Number, LexiconEntry>& found, std::string& problem) {
    const std::string name = SwordLexiconName(language);
    if (WIFSIGNALED(status)) {
        problem = name + ": the SWORD library " +
                  (WTERMSIG(status) == SIGALRM
                       ? std::string("did not end")
                       : "stopped on signal " + std::to_string(WTERMSIG(status))) +
                  " reading it: the module is damaged";
        return SwordLexicon::kFailed;
    }
    std::size_t damaged = 0;
    bool first_read = false;
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t end = bytes.find(kRecord, at);
        if (end == std::string::npos) end = bytes.size();
        std::string_view record(bytes.data() + at, end - at);
        at = end + 1;
        if (record.starts_with('!')) {
            // The library's words, kept to one line: zdfind says a problem in one.
            problem.clear();
            for (char c : record.substr(1))
                problem.push_back(static_cast<unsigned char>(c) < 0x20 ? ' ' : c);
            if (problem.starts_with("no SWORD module")) return SwordLexicon::kAbsent;
            if (problem.find(name) == std::string::npos) problem = name + ": " + problem;
            return SwordLexicon::kFailed;
        }
        std::size_t field = record.find(kField);
        if (!record.starts_with('E') || field == std::string_view::npos) continue;
        const std::string key(record.substr(1, field - 1));
        if (probe && key == kFirstKey) {
            LexiconEntry first;
            first_read =
                ParseSwordEntry(std::string(record.substr(field + 1)), {language, 1}, first);
            continue;
        }
        auto number = of_key.find(key);
        if (number == of_key.end()) continue;
        LexiconEntry entry;
        if (ParseSwordEntry(std::string(record.substr(field + 1)), number->second, entry)) {
            if (number->second.value == 1) first_read = true;
            found[number->second] = std::move(entry);
        } else {
            ++damaged;
        }
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        problem = name + ": the look-up failed";
        return SwordLexicon::kFailed;
    }
    if (!first_read) {
        problem = name + ": the module is damaged (its first entry cannot be read)";
        return SwordLexicon::kFailed;
    }
    if (damaged > 0) {
        problem = name + ": " + std::to_string(damaged) +
                  (damaged == 1 ? " entry is" : " entries are") + " not a lexicon entry (damaged)";
        return SwordLexicon::kFailed;
    }
    return SwordLexicon::kRead;
}

SwordLexicon ReadSwordLexicon(char language, const std::vector<Number>& numbers,
                              std::map<Number, LexiconEntry>& found, std::string& problem) {
#ifndef ZD_HAVE_SWORD
    (void)language, (void)numbers, (void)found, (void)problem;
    return SwordLexicon::kAbsent;
#else
    std::vector<std::string> keys;
    std::map<std::string, Number> of_key;
    for (const Number& n : numbers) {
        if (n.language != language) continue;
        char key[16];
        std::snprintf(key, sizeof key, "%05d", n.value);
        if (of_key.emplace(key, n).second) keys.push_back(key);
    }
    if (keys.empty()) return SwordLexicon::kRead;
    // Entry 1 is in both modules: one that cannot give it is damaged, which tells a damaged
    // module from one that merely lacks a number asked.
    const bool probe = !of_key.count(kFirstKey);
    if (probe) keys.push_back(kFirstKey);
    const std::string name = SwordLexiconName(language);
    int fds[2];
    if (::pipe(fds) != 0) {
        problem = name + ": no pipe for the look-up: " + std::strerror(errno);
        return SwordLexicon::kFailed;
    }
    std::fflush(nullptr);  // nothing buffered is written twice
    pid_t child = ::fork();
    if (child < 0) {
        problem = name + ": no process for the look-up: " + std::strerror(errno);
        ::close(fds[0]);
        ::close(fds[1]);
        return SwordLexicon::kFailed;
    }
    if (child == 0) {
        ::close(fds[0]);
        LookUpInChild(fds[1], name.c_str(), keys);
    }
    ::close(fds[1]);
    std::string bytes;
    char block[65536];
    for (;;) {
        ssize_t n = ::read(fds[0], block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.append(block, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return JudgeSwordLookUp(language, of_key, probe, bytes, status, found, problem);
#endif
}

}  // namespace zd::strongs
