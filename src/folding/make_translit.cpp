// Run at build time: takes ICU's <Script>-Latin transliterators apart into the steps they are
// made of (a filter, normalizations, rule passes) and writes their rules out, so that the
// programs make the same transliterators from these rules without loading ICU's registry of
// transliterators (which costs a query tens of milliseconds; the rules compile in a fraction of
// one). The sets in the rules are written out once each as plain ranges: a property set
// ([:Latin:], [:M:]) is worked out afresh each time a rule holds it, and the Greek rules hold
// dozens.
// A transliterator of another shape (one that calls another by name, or breaks words) is left
// out; the programs make it through the registry as before.
#include <unicode/normalizer2.h>
#include <unicode/parsepos.h>
#include <unicode/translit.h>
#include <unicode/uniset.h>
#include <unicode/uscript.h>
#include <unicode/utrans.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using icu::Transliterator;
using icu::UnicodeSet;
using icu::UnicodeString;

namespace {

// A step of a transliterator: a normalization ('D' NFD, 'C' NFC, 'K' NFKD, 'k' NFKC) or a pass
// of rules ('R').
struct Step {
    char kind;
    UnicodeString source;  // the pass's rules as ICU gives them
    std::string rules;     // as written out
};

UClassID ClassOf(const char* id) {
    UErrorCode e = U_ZERO_ERROR;
    std::unique_ptr<Transliterator> t(
        Transliterator::createInstance(UnicodeString(id, -1, US_INV), UTRANS_FORWARD, e));
    return U_SUCCESS(e) ? t->getDynamicClassID() : nullptr;
}

UClassID RulesClass() {
    UErrorCode e = U_ZERO_ERROR;
    UParseError pe;
    std::unique_ptr<Transliterator> t(Transliterator::createFromRules(
        UnicodeString("x", -1, US_INV), UnicodeString("a > b;", -1, US_INV), UTRANS_FORWARD, pe,
        e));
    return U_SUCCESS(e) ? t->getDynamicClassID() : nullptr;
}

std::string Ascii(const UnicodeString& s, bool& ok) {
    std::string out;
    for (int32_t i = 0; i < s.length(); ++i) {
        char16_t c = s.charAt(i);
        if (c > 126 || (c < 32 && c != '\n')) ok = false;
        out.push_back(static_cast<char>(c));
    }
    return out;
}

// The set pattern as plain ranges and strings, with what cannot be printed escaped.
UnicodeString Flat(const UnicodeSet& set) {
    UnicodeSet flat;
    flat.addAll(set);
    UnicodeString pattern;
    flat.toPattern(pattern, true);
    return pattern;
}

// The rules with each set written once as ranges, in a variable at the top ($s0 = [...];), and
// the variable where the set stood; each set is cut down to the characters of `within`. The
// characters the rules name outside their sets (what they write, above all) are added to
// `literals`. Sets start at a '[' that is neither quoted nor escaped; ICU's own parser finds
// where each one ends.
bool FlattenSets(const UnicodeString& rules, const UnicodeSet& within, UnicodeString& out,
                 UnicodeSet& literals) {
    std::vector<UnicodeString> sets;
    UnicodeString body;
    bool quoted = false;
    for (int32_t i = 0; i < rules.length();) {
        UChar32 c = rules.char32At(i);
        if (c == '\\' && !quoted) {
            int32_t after = i + 1;
            UChar32 escaped = rules.unescapeAt(after);
            if (escaped < 0) {
                escaped = rules.char32At(i + 1);
                after = i + 1 + U16_LENGTH(escaped);
            }
            literals.add(escaped);
            body.append(rules, i, after - i);
            i = after;
            continue;
        }
        // Variables of the rules' own would need to be kept apart from these.
        if (c == '$' && !quoted && i + 1 < rules.length() && u_isalpha(rules.charAt(i + 1))) {
            return false;
        }
        if (c == '\'') quoted = !quoted;
        if (c != '[' || quoted) {
            literals.add(c);
            body.append(c);
            i += U16_LENGTH(c);
            continue;
        }
        UErrorCode e = U_ZERO_ERROR;
        icu::ParsePosition pos(i);
        UnicodeSet set;
        set.applyPattern(rules, pos, USET_IGNORE_SPACE, nullptr, e);
        if (U_FAILURE(e) || pos.getIndex() <= i) return false;
        set.retainAll(within);
        UnicodeString flat = Flat(set);
        std::size_t n = std::find(sets.begin(), sets.end(), flat) - sets.begin();
        if (n == sets.size()) sets.push_back(flat);
        body.append(UnicodeString(("$s" + std::to_string(n) + " ").c_str(), -1, US_INV));
        i = pos.getIndex();
    }
    for (std::size_t n = 0; n < sets.size(); ++n) {
        out.append(UnicodeString(("$s" + std::to_string(n) + " = ").c_str(), -1, US_INV));
        out.append(sets[n]).append(UnicodeString(";\n", -1, US_INV));
    }
    out.append(body);
    return !quoted;
}

// `chars` with the characters of every character's decompositions (canonical and
// compatibility) added.
void AddDecompositions(UnicodeSet& chars) {
    UErrorCode e = U_ZERO_ERROR;
    const icu::Normalizer2* forms[] = {icu::Normalizer2::getNFDInstance(e),
                                       icu::Normalizer2::getNFKDInstance(e)};
    UnicodeSet added;
    for (int32_t r = 0; r < chars.getRangeCount(); ++r) {
        for (UChar32 c = chars.getRangeStart(r); c <= chars.getRangeEnd(r); ++c) {
            for (const icu::Normalizer2* form : forms) {
                UnicodeString d;
                if (form->getDecomposition(c, d)) added.addAll(d);
            }
        }
    }
    chars.addAll(added);
}

// Which normalization a normalizing step does, told by what it does to e-acute and the fi
// ligature.
char NormalizationKind(const Transliterator& t) {
    UnicodeString s(u"\u00E9\uFB01");
    t.transliterate(s);
    if (s == UnicodeString(u"e\u0301\uFB01")) return 'D';
    if (s == UnicodeString(u"\u00E9\uFB01")) return 'C';
    if (s == UnicodeString(u"e\u0301fi")) return 'K';
    if (s == UnicodeString(u"\u00E9fi")) return 'k';
    return 0;
}

// The steps of `t` (a compound's, in order, its parts' parts included), or false for a shape
// this cannot rebuild.
bool Steps(const Transliterator& t, bool top, std::vector<Step>& steps) {
    static const UClassID normalization = ClassOf("NFD");
    static const UClassID rules = RulesClass();
    if (!top && t.getFilter() != nullptr) return false;
    UErrorCode e = U_ZERO_ERROR;
    // A compound of one step hands out only itself: its step is made again from its name, whose
    // forward part is the one ID without parentheses ("(lower);nfc(nfd)": nfc).
    if (t.countElements() == 1) {
        std::string id, forward;
        t.getID().toUTF8String(id);
        std::size_t from = 0;
        while (from <= id.size()) {
            std::size_t end = std::min(id.find(';', from), id.size());
            std::string piece = id.substr(from, end - from);
            piece = piece.substr(0, piece.find('('));
            if (!piece.empty()) {
                if (!forward.empty()) return false;
                forward = piece;
            }
            from = end + 1;
        }
        std::unique_ptr<Transliterator> step(Transliterator::createInstance(
            UnicodeString(forward.c_str(), -1, US_INV), UTRANS_FORWARD, e));
        if (forward.empty() || U_FAILURE(e) || step->countElements() > 0) return false;
        return Steps(*step, false, steps);
    }
    if (t.countElements() > 0) {
        for (int32_t i = 0; i < t.countElements(); ++i) {
            if (!Steps(t.getElement(i, e), false, steps) || U_FAILURE(e)) return false;
        }
        return true;
    }
    if (top && t.getFilter() != nullptr) return false;  // a lone step with a filter: not met
    if (t.getDynamicClassID() == normalization) {
        char kind = NormalizationKind(t);
        if (kind == 0) return false;
        steps.push_back({kind, ""});
        return true;
    }
    if (t.getDynamicClassID() != rules) return false;
    UnicodeString text;
    t.toRules(text, true);
    // A pass that calls another transliterator by name would need the registry.
    // (In a set, '&' stands before a '[' instead.)
    for (int32_t i = text.indexOf(u'&'); i >= 0; i = text.indexOf(u'&', i + 1)) {
        if (i + 1 < text.length() && u_isalpha(text.char32At(i + 1))) return false;
    }
    steps.push_back({'R', text, ""});
    return true;
}

// The rules of the passes written out, their sets cut down to what the text can hold while the
// steps run: what `input` holds, its decompositions, and what the passes write. Texts of other
// characters are left to the registry's transliterator. (A step that composes characters before
// a pass would make characters of its own: the sets are then kept whole.)
bool WriteRules(std::vector<Step>& steps, const UnicodeSet& input) {
    // U+FFFF in a set of the rules matches where the text begins or ends: it stays.
    UnicodeSet within(input), ignored;
    within.add(0xFFFF);
    bool composed = false;
    for (const Step& s : steps) {
        if (s.kind == 'C' || s.kind == 'k') composed = true;
        UnicodeString unused;
        if (s.kind == 'R' && composed) within.add(0, 0x10FFFF);
        if (s.kind == 'R' && !FlattenSets(s.source, UnicodeSet(0, 0x10FFFF), unused, within)) {
            return false;
        }
    }
    AddDecompositions(within);
    for (Step& s : steps) {
        if (s.kind != 'R') continue;
        UnicodeString flat;
        if (!FlattenSets(s.source, within, flat, ignored)) return false;
        bool ok = true;
        s.rules = Ascii(flat, ok);
        if (!ok) return false;
    }
    return true;
}

// The C++ literal of an ASCII text.
std::string Literal(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '\n') {
            out += "\\n\"\n        \"";
            continue;
        }
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_translit OUTPUT.inc\n");
        return 2;
    }
    std::string body, table, left;
    int made = 0;
    for (int code = 0; code < USCRIPT_CODE_LIMIT; ++code) {
        const char* name = uscript_getName(static_cast<UScriptCode>(code));
        if (name == nullptr) continue;
        std::string id = std::string(name) + "-Latin";
        UErrorCode e = U_ZERO_ERROR;
        std::unique_ptr<Transliterator> t(Transliterator::createInstance(
            UnicodeString(id.c_str(), -1, US_INV), UTRANS_FORWARD, e));
        if (U_FAILURE(e)) continue;
        std::vector<Step> steps;
        if (!Steps(*t, true, steps)) {
            left += "// " + id + ": left to ICU's registry (not rules alone).\n";
            continue;
        }
        // What the folding hands a transliterator: a stretch of the script's letters, the marks
        // on them, and ASCII (the blanks between words, the punctuation Hebrew's marks stand for).
        UnicodeSet input(
            UnicodeString(("[[:sc=" + std::string(name) +
                           ":][:sc=Zinh:][[:sc=Zyyy:]&[[:Mn:][:Me:]]][\\u0000-\\u007F]]")
                              .c_str(),
                          -1, US_INV),
            e);
        if (U_FAILURE(e) || !WriteRules(steps, input)) {
            left += "// " + id + ": left to ICU's registry (rules not understood).\n";
            continue;
        }
        // The top filter is the compound's own.
        std::string filter;
        bool ok = true;
        if (t->getFilter() != nullptr) {
            UnicodeSet set(*static_cast<const UnicodeSet*>(t->getFilter()));
            filter = Ascii(Flat(set.retainAll(input)), ok);
        }
        std::string within = Ascii(Flat(input), ok);
        if (!ok) continue;
        std::string array = "kSteps" + std::to_string(made);
        body += "inline constexpr PrebuiltStep " + array + "[] = {\n";
        for (const Step& s : steps) {
            body += std::string("    {'") + s.kind + "', " +
                    (s.kind == 'R' ? Literal(s.rules) : std::string("nullptr")) + "},\n";
        }
        body += "};\n";
        table += "    {\"" + std::string(name) + "\", " + Literal(within) + ", " +
                 (filter.empty() ? std::string("nullptr") : Literal(filter)) + ", " + array + ", " +
                 std::to_string(steps.size()) + "},\n";
        ++made;
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out,
                 "// Written by make_translit from ICU %s's transliterators; not to be edited.\n"
                 "%s%sinline constexpr PrebuiltTranslit kPrebuilt[] = {\n%s};\n",
                 U_ICU_VERSION, left.c_str(), body.c_str(), table.c_str());
    return std::fclose(out) == 0 ? 0 : 1;
}
