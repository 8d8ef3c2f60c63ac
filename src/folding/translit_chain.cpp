/*
 * Runs a table of ready-made normalizations and rule passes as one ICU transliterator per script.
 * PrebuiltCovers tells whether a text stays within the characters a script's rules can handle, and
 * OpenPrebuilt turns the script's table row into a Chain of steps, with Normalize for the
 * normalizations and ICU's own rule compiler for the passes. Both look the row up with Find.
 * OpenPrebuilt does not check the text itself, so a caller has to ask PrebuiltCovers first.
 */
#include "folding/translit_chain.h"

#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uniset.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace zd::folding {
namespace {

// What make_translit writes: a step is a normalization ('D' NFD, 'C' NFC, 'K' NFKD, 'k' NFKC)
// or a pass of rules ('R').
struct PrebuiltStep {
    char kind;
    // Read only when the kind is 'R'.
    const char* rules;
};
struct PrebuiltTranslit {
    const char* script;
    const char* input;   // the characters the rules were cut down for (the sets hold no others)
    const char* filter;  // the characters it touches, or null for all
    const PrebuiltStep* steps;
    int count;
};
#include "translit_rules.inc"

using icu::Replaceable;
using icu::Transliterator;
using icu::UnicodeString;

// The match is exact and case-sensitive; the pointer returned is into the table, so nobody frees
// it.
const PrebuiltTranslit* Find(const char* script) {
    for (const PrebuiltTranslit& p : kPrebuilt) {
        if (std::strcmp(p.script, script) == 0) return &p;
    }
    return nullptr;
}

// A normalization as a step of a transliterator, as ICU's own: the range is normalized a
// segment at a time, from one character that starts a segment to the next.
class Normalize : public Transliterator {
  public:
    // Only a reference is kept, which clones share: the forms are ICU's own singletons, not to be
    // deleted.
    explicit Normalize(const icu::Normalizer2& form)
        : Transliterator(UnicodeString(u"Normalize"), nullptr), form_(form) {}
    Transliterator* clone() const override { return new Normalize(*this); }
    UClassID getDynamicClassID() const override {
        // The address, not the value, identifies the class, so each class needs its own static.
        static char id;
        return &id;
    }

  protected:
    void handleTransliterate(Replaceable& text, UTransPosition& offsets,
                             UBool incremental) const override {
        int32_t start = offsets.start;
        int32_t limit = offsets.limit;
        if (start >= limit) return;
        UErrorCode e = U_ZERO_ERROR;
        UnicodeString segment, normalized;
        UChar32 c = text.char32At(start);
        do {
            int32_t prev = start;
            segment.remove();
            do {
                // The first character goes in untested, so every round advances even if that
                // character does not start a segment. When the loop stops at a boundary, c already
                // holds the first character of the next segment.
                segment.append(c);
                start += U16_LENGTH(c);
            } while (start < limit && !form_.hasBoundaryBefore(c = text.char32At(start)));
            if (start == limit && incremental && !form_.hasBoundaryAfter(c)) {
                start = prev;  // the segment may go on past what has come so far
                break;
            }
            form_.normalize(segment, normalized, e);
            if (U_FAILURE(e)) break;
            if (segment != normalized) {
                text.handleReplaceBetween(prev, start, normalized);
                // Later positions shift by the change in length: one unit at 4 that becomes two
                // gives a delta of 1, so start goes from 5 to 6 and limit grows by 1 too.
                int32_t delta = normalized.length() - (start - prev);
                start += delta;
                limit += delta;
            }
        } while (start < limit);
        offsets.start = start;
        // Has to come before offsets.limit is overwritten, since the growth is measured against
        // its old value.
        offsets.contextLimit += limit - offsets.limit;
        offsets.limit = limit;
    }

  private:
    const icu::Normalizer2& form_;
};

// The steps one after the other over the same range, as ICU's compound transliterators do:
// each step takes the whole range as the step before left it.
class Chain : public Transliterator {
  public:
    Chain(const UnicodeString& id, icu::UnicodeFilter* filter,
          std::vector<std::unique_ptr<Transliterator>> steps)
        : Transliterator(id, filter), steps_(std::move(steps)) {
        int32_t context = 0;
        // Reads steps_, not the parameter, which has been moved from by now. The chain needs as
        // much context as its most demanding step.
        for (const auto& s : steps_) context = std::max(context, s->getMaximumContextLength());
        setMaximumContextLength(context);
    }
    // The steps are uniquely owned, so a copy clones each one in order; the base class copies the
    // filter and context length.
    Chain(const Chain& o) : Transliterator(o) {
        for (const auto& s : o.steps_) steps_.emplace_back(s->clone());
    }
    Transliterator* clone() const override { return new Chain(*this); }
    UClassID getDynamicClassID() const override {
        static char id;
        return &id;
    }

  protected:
    void handleTransliterate(Replaceable& text, UTransPosition& index,
                             UBool incremental) const override {
        if (steps_.empty()) {
            index.start = index.limit;
            return;
        }
        int32_t whole_limit = index.limit;
        const int32_t whole_start = index.start;
        int32_t delta = 0;
        for (const auto& step : steps_) {
            index.start = whole_start;
            int32_t limit = index.limit;
            if (index.start == index.limit) break;
            // The filtered call respects a step's own filter; the chain's filter was already
            // applied by the base class before it got here.
            step->filteredTransliterate(text, index, incremental);
            if (!incremental && index.start != index.limit) index.start = index.limit;
            delta += index.limit - limit;
            // In incremental mode the next step may touch only what this one finished. With a
            // range of 0 to 10, a first step that grows it to 12 but stops at 9 leaves 0 to 9 for
            // the second.
            if (incremental) index.limit = index.start;
        }
        // Puts back the unfinished tail cut off above: if the second step then shortens its 9
        // units to 8, delta is 2 - 1 = 1 and the limit becomes 11, with start at 8.
        index.limit = whole_limit + delta;
    }

  private:
    std::vector<std::unique_ptr<Transliterator>> steps_;
};

const icu::Normalizer2* Form(char kind, UErrorCode& e) {
    switch (kind) {
        case 'D':
            return icu::Normalizer2::getNFDInstance(e);
        case 'C':
            return icu::Normalizer2::getNFCInstance(e);
        case 'K':
            return icu::Normalizer2::getNFKDInstance(e);
        case 'k':
            return icu::Normalizer2::getNFKCInstance(e);
        default:
            e = U_UNSUPPORTED_ERROR;
            return nullptr;
    }
}

}  // namespace

bool PrebuiltCovers(const char* script, const UChar* text, int32_t length) {
    const PrebuiltTranslit* p = Find(script);
    if (p == nullptr) return false;
    // Made once per script; the programs fold from one thread.
    static std::map<const PrebuiltTranslit*, std::unique_ptr<icu::UnicodeSet>> inputs;
    std::unique_ptr<icu::UnicodeSet>& input = inputs[p];
    if (input == nullptr) {
        UErrorCode e = U_ZERO_ERROR;
        input = std::make_unique<icu::UnicodeSet>(UnicodeString(p->input, -1, US_INV), e);
        // A set that does not parse becomes an empty one, so any non-empty text is reported as not
        // covered.
        if (U_FAILURE(e)) input = std::make_unique<icu::UnicodeSet>();
        input->freeze();
    }
    // Wraps the caller's buffer without copying it; false says that it need not end in a null.
    return input->containsAll(UnicodeString(false, text, length));
}

UTransliterator* OpenPrebuilt(const char* script, std::string& error) {
    const PrebuiltTranslit* p = Find(script);
    // The error stays untouched here, which is how a caller tells a script without rules from
    // rules that failed.
    if (p == nullptr) return nullptr;
    const UnicodeString id = UnicodeString::fromUTF8(std::string(script) + "-Latin");
    auto fail = [&](const char* what, UErrorCode e) -> UTransliterator* {
        error = std::string(script) + "-Latin's " + what + ": " + u_errorName(e);
        return nullptr;
    };
    std::vector<std::unique_ptr<Transliterator>> steps;
    for (int i = 0; i < p->count; ++i) {
        UErrorCode e = U_ZERO_ERROR;
        if (p->steps[i].kind != 'R') {
            const icu::Normalizer2* form = Form(p->steps[i].kind, e);
            if (U_FAILURE(e)) return fail("normalization", e);
            steps.emplace_back(new Normalize(*form));
            continue;
        }
        UParseError where;
        // US_INV converts only ICU's invariant characters, so anything else in the rules has to be
        // written as an escape.
        std::unique_ptr<Transliterator> pass(Transliterator::createFromRules(
            id, UnicodeString(p->steps[i].rules, -1, US_INV), UTRANS_FORWARD, where, e));
        if (U_FAILURE(e)) return fail("rules", e);
        steps.push_back(std::move(pass));
    }
    icu::UnicodeSet* filter = nullptr;
    if (p->filter != nullptr) {
        UErrorCode e = U_ZERO_ERROR;
        filter = new icu::UnicodeSet(UnicodeString(p->filter, -1, US_INV), e);
        if (U_FAILURE(e)) {
            delete filter;
            return fail("filter", e);
        }
    }
    // The chain takes ownership of the filter and steps. The cast to the base class comes first
    // because the C API treats the handle as a Transliterator pointer.
    return reinterpret_cast<UTransliterator*>(
        static_cast<Transliterator*>(new Chain(id, filter, std::move(steps))));
}

}  // namespace zd::folding
