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

#include "folding/translit_parse.h"

namespace build = zd::folding::build;
using icu::Transliterator;
using icu::UnicodeSet;
using icu::UnicodeString;

namespace {

// A step of a transliterator: a normalization ('D' NFD, 'C' NFC, 'K' NFKD, 'k' NFKC) or a pass
// of rules ('R').
struct Step {
    char kind;
    UnicodeString source;          // the pass's rules as ICU gives them
    std::string rules;             // as written out
    UnicodeString flat;            // the same, as ICU's text
    std::vector<UnicodeSet> sets;  // $s0, $s1 ... of the rules written out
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
                 UnicodeSet& literals, std::vector<UnicodeSet>* cut = nullptr) {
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
        if (n == sets.size()) {
            sets.push_back(flat);
            if (cut != nullptr) cut->push_back(set);
        }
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
// a pass would make characters of its own: the sets are then kept whole.) A composing step at
// the end makes them too, and the rules see them: a filter cuts the text into runs, each run
// goes through every step before the next, and the rules see the runs before theirs as context
// (Greek's iota subscript after a composed capital and a mark the filter leaves out).
bool WriteRules(std::vector<Step>& steps, const UnicodeSet& input, UnicodeSet& seen) {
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
    const bool composes = std::any_of(steps.begin(), steps.end(),
                                      [](const Step& s) { return s.kind == 'C' || s.kind == 'k'; });
    if (composes) {
        UErrorCode e = U_ZERO_ERROR;
        const icu::Normalizer2* nfkd = icu::Normalizer2::getNFKDInstance(e);
        UnicodeSet decomposing(UnicodeString(u"[[:^NFD_QC=Y:][:^NFKD_QC=Y:]]"), e);
        if (U_FAILURE(e)) return false;
        UnicodeSet composites;
        for (int32_t r = 0; r < decomposing.getRangeCount(); ++r) {
            for (UChar32 c = decomposing.getRangeStart(r); c <= decomposing.getRangeEnd(r); ++c) {
                UnicodeString d;
                if (nfkd->getDecomposition(c, d) && within.containsAll(d)) composites.add(c);
            }
        }
        within.addAll(composites);
        AddDecompositions(within);
    }
    seen = within;
    for (Step& s : steps) {
        if (s.kind != 'R') continue;
        UnicodeString flat;
        if (!FlattenSets(s.source, within, flat, ignored, &s.sets)) return false;
        s.flat = flat;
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

// The tables of the programs' own rule matcher (translit_rules.cpp) for the scripts whose steps
// it runs: the passes taken apart, and the normalizations as tables of the characters the steps
// can see.
class Matchers {
  public:
    // Adds the script; false with `why` when its steps are not ones the matcher runs.
    bool Add(const char* name, const std::vector<Step>& steps, const UnicodeSet& input,
             const UnicodeSet* filter, const UnicodeSet& seen, std::string& why) {
        // Hangul's syllables are made and unmade by arithmetic, not tables.
        if (seen.containsSome(UnicodeSet(0x1100, 0x11FF)) ||
            seen.containsSome(UnicodeSet(0xAC00, 0xD7A3))) {
            why = "Hangul";
            return false;
        }
        std::vector<build::Pass> passes;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const Step& s = steps[i];
            if (s.kind == 'C' && i + 1 != steps.size()) {
                why = "a step after composing";
                return false;
            }
            if (s.kind == 'k') {
                why = "NFKC";
                return false;
            }
            if (s.kind != 'R') continue;
            passes.emplace_back();
            if (!build::ParsePass(s.flat, s.sets, passes.back(), why)) return false;
        }
        if (std::string(name).size() >= 16) {
            why = "a long name";
            return false;
        }
        std::size_t pass = 0;
        const int first = step_count_;
        for (const Step& s : steps) {
            int number = s.kind == 'R' ? tables_.AddPass(passes[pass++]) : 0;
            steps_ += "    '" + std::string(1, s.kind) + "', " + std::to_string(number) + ",\n";
            ++step_count_;
        }
        names_ += "    \"" + std::string(name) + "\",\n";
        scripts_ += "    " + std::to_string(tables_.AddSet(input)) + ", " +
                    (filter == nullptr ? std::string("0xFFFFFFFF")
                                       : std::to_string(tables_.AddSet(*filter))) +
                    ", " + std::to_string(first) + ", " + std::to_string(step_count_) + ",\n";
        seen_.addAll(seen);
        return true;
    }

    std::string Write() const {
        UErrorCode e = U_ZERO_ERROR;
        const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(e);
        const icu::Normalizer2* nfkd = icu::Normalizer2::getNFKDInstance(e);
        const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(e);
        std::string canonical, compatible, decomposed, classes, compositions;
        int units = 0;
        auto add = [&](std::string& table, UChar32 c, const UnicodeString& d) {
            table += "    " + std::to_string(c) + ", " + std::to_string(units) + ", ";
            int n = 0;
            for (int32_t i = 0; i < d.length(); i = d.moveIndex32(i, 1), ++n) {
                decomposed += std::to_string(d.char32At(i)) + ",";
            }
            decomposed += "\n";
            units += n;
            table += std::to_string(n) + ",\n";
        };
        for (int32_t r = 0; r < seen_.getRangeCount(); ++r) {
            for (UChar32 c = seen_.getRangeStart(r); c <= seen_.getRangeEnd(r); ++c) {
                UnicodeString d;
                if (nfd->getDecomposition(c, d)) add(canonical, c, d);
                if (nfkd->getDecomposition(c, d)) add(compatible, c, d);
            }
        }
        for (UChar32 c = 0, first = 0; c <= 0x110000; ++c) {
            const int ccc = c <= 0x10FFFF ? u_getCombiningClass(c) : 0;
            if (c > first && (c > 0x10FFFF || ccc != u_getCombiningClass(first))) {
                if (u_getCombiningClass(first) != 0) {
                    classes += "    " + std::to_string(first) + ", " + std::to_string(c - 1) +
                               ", " + std::to_string(u_getCombiningClass(first)) + ",\n";
                }
                first = c;
            }
        }
        std::vector<std::vector<UChar32>> pairs;
        for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
            UnicodeString d;
            if (c >= 0xAC00 && c <= 0xD7A3) continue;
            if (!nfc->getRawDecomposition(c, d) || d.countChar32() != 2) continue;
            UChar32 a = d.char32At(0), b = d.char32At(d.moveIndex32(0, 1));
            if (nfc->composePair(a, b) == c) pairs.push_back({a, b, c});
        }
        std::sort(pairs.begin(), pairs.end());
        for (const auto& p : pairs) {
            compositions += "    " + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " +
                            std::to_string(p[2]) + ",\n";
        }
        return tables_.Arrays() + "inline constexpr char kMatchNames[][16] = {\n" + names_ +
               "};\ninline constexpr std::uint32_t kMatchScripts[] = {\n" + scripts_ +
               "};\ninline constexpr std::uint32_t kMatchSteps[] = {\n" + steps_ +
               "};\ninline constexpr std::uint32_t kCanonical[] = {\n" + canonical +
               "    0x110000, 0, 0,\n};\ninline constexpr std::uint32_t kCompatible[] = {\n" +
               compatible +
               "    0x110000, 0, 0,\n};\ninline constexpr char32_t kDecomposed[] = {\n" +
               decomposed + "0};\ninline constexpr std::uint32_t kCombiningClasses[] = {\n" +
               classes + "};\ninline constexpr char32_t kCompositions[] = {\n" + compositions +
               "};\n";
    }

  private:
    build::TableWriter tables_;
    UnicodeSet seen_;  // every character some script's steps may see
    std::string names_, scripts_, steps_;
    int step_count_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_translit RULES.inc MATCHER.inc\n");
        return 2;
    }
    std::string body, table, left, unmatched;
    int made = 0;
    Matchers matchers;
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
        UnicodeSet seen;
        if (U_FAILURE(e) || !WriteRules(steps, input, seen)) {
            left += "// " + id + ": left to ICU's registry (rules not understood).\n";
            continue;
        }
        // The top filter is the compound's own.
        std::string filter;
        bool ok = true;
        UnicodeSet filter_set;
        if (t->getFilter() != nullptr) {
            filter_set = *static_cast<const UnicodeSet*>(t->getFilter());
            filter = Ascii(Flat(filter_set.retainAll(input)), ok);
        }
        std::string why;
        if (!matchers.Add(name, steps, input, t->getFilter() != nullptr ? &filter_set : nullptr,
                          seen, why)) {
            unmatched += "// " + id + ": left to ICU (" + why + ").\n";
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
    if (std::fclose(out) != 0) return 1;
    out = std::fopen(argv[2], "w");
    if (out == nullptr) {
        std::perror(argv[2]);
        return 1;
    }
    std::fprintf(out,
                 "// Written by make_translit from ICU %s's transliterators; not to be edited.\n"
                 "%s%s",
                 U_ICU_VERSION, unmatched.c_str(), matchers.Write().c_str());
    return std::fclose(out) == 0 ? 0 : 1;
}
