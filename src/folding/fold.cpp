#include "folding/fold.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "booktext/words.h"
#include "folding/translit_api.h"
#include "folding/translit_rules.h"
#include "folding/utf16.h"
#include "platform/shared_module.h"

namespace zd::folding {

using platform::LoadFromModuleBesideProgram;

namespace {

// The tables written by make_tables from ICU's data (see CMakeLists.txt).
struct ClassRange {
    char32_t first, last;
    int klass;  // 0: Latin, Common, private use; 1: a combining mark; 2 on: kScriptNames[klass]
};
struct AsciiForm {
    char32_t code_point;
    const char* ascii;
};
#include "folding_tables.inc"

constexpr int kMarks = 1;
constexpr int kFirstScript = 2;
constexpr int kUnassigned = -1;
constexpr char32_t kBadByte = 0xFFFFFFFF;

int ClassOf(char32_t c) {
    if (c < 0x80) return 0;
    const ClassRange* end = std::end(kClassRanges);
    const ClassRange* r =
        std::upper_bound(std::begin(kClassRanges), end, c,
                         [](char32_t v, const ClassRange& x) { return v < x.first; });
    if (r == std::begin(kClassRanges)) return kUnassigned;
    --r;
    return c <= r->last ? r->klass : kUnassigned;
}

// The ASCII form of a character from U+0080 on, or null for one that becomes a blank.
const char* FormOf(char32_t c) {
    const AsciiForm* end = std::end(kAsciiForms);
    const AsciiForm* f =
        std::lower_bound(std::begin(kAsciiForms), end, c,
                         [](const AsciiForm& x, char32_t v) { return x.code_point < v; });
    return f != end && f->code_point == c ? f->ascii : nullptr;
}

bool IsAlnum(unsigned char c) { return booktext::IsLetter(c) || (c >= '0' && c <= '9'); }

// Hebrew's cantillation marks and the meteg say how a word is sung and stressed, not what it
// is: they are taken off before the transliteration. Maqaf, paseq and sof pasuq are
// punctuation: a hyphen, a blank, a full stop.
// The upper and lower dots are scribal marks over a few words; qamats qatan and holam haser
// are spelled as the qamats and holam that ICU knows; geresh and gershayim are quotes.
enum class HebrewMark { kKeep, kDrop };
HebrewMark Hebrew(char32_t& c, char& replacement) {
    if ((c >= 0x0591 && c <= 0x05AF) || c == 0x05BD || c == 0x05C4 || c == 0x05C5) {
        return HebrewMark::kDrop;
    }
    if (c == 0x05C7) c = 0x05B8;
    if (c == 0x05BA) c = 0x05B9;
    replacement = c == 0x05BE                  ? '-'
                  : c == 0x05C0 || c == 0x05C6 ? ' '
                  : c == 0x05C3                ? '.'
                  : c == 0x05F3                ? '\''
                  : c == 0x05F4                ? '"'
                                               : 0;
    return HebrewMark::kKeep;
}

// The marks the transliterations give for aleph, ayin and the like: no letter of ASCII, and an
// apostrophe there would split or end the word.
bool IsBreathingMark(char32_t c) {
    return c == 0x02BC || c == 0x02BB || c == 0x02BE || c == 0x02BF;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// One UTF-8 character at `i`: its code point and length, or length 0 when the bytes there are
// not UTF-8 (overlong forms, UTF-16 surrogates and values past U+10FFFF included).
std::size_t DecodeOne(std::string_view in, std::size_t i, char32_t& cp) {
    unsigned char b = static_cast<unsigned char>(in[i]);
    std::size_t length = 0;
    if (b < 0x80) {
        cp = b;
        return 1;
    }
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
        cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        cp = b & 0x07;
    } else {
        return 0;
    }
    if (i + length > in.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        unsigned char c = static_cast<unsigned char>(in[i + k]);
        if ((c & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    if ((length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000) ||
        (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
        return 0;
    }
    return length;
}

std::string Hex(char32_t c) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
    return buffer;
}

}  // namespace

FoldCounts& FoldCounts::operator+=(const FoldCounts& o) {
    bytes += o.bytes;
    to_ascii += o.to_ascii;
    to_blank += o.to_blank;
    not_utf8 += o.not_utf8;
    words_folded += o.words_folded;
    quotes += o.quotes;
    for (const Script& s : o.scripts) {
        auto it = std::find_if(scripts.begin(), scripts.end(),
                               [&](const Script& x) { return x.name == s.name; });
        if (it == scripts.end()) {
            scripts.push_back(s);
        } else {
            it->characters += s.characters;
        }
    }
    return *this;
}

std::string FoldError::Message() const {
    std::string at = "byte " + std::to_string(offset);
    switch (kind) {
        case Kind::kNotUtf8:
            return at + " is not UTF-8";
        case Kind::kUnassigned:
            return Hex(code_point) + " (" + at + ") is not a character of Unicode " +
                   kUnicodeVersion;
        case Kind::kScript:
            break;
    }
    return "the " + script + " script (" + Hex(code_point) + ", " + at +
           ") cannot be turned into Latin letters" + (detail.empty() ? "" : ": " + detail);
}

bool IsPlainAscii(std::string_view text) {
    for (char c : text) {
        auto b = static_cast<unsigned char>(c);
        if (b < 32 || b > 126 || b == '\'') return false;
    }
    return true;
}

Folder::Folder() = default;
Folder::~Folder() = default;

std::optional<FoldError> Folder::Fold(std::string_view utf8, std::string& out) {
    out.clear();
    FoldCounts counts;
    return Append(utf8, out, counts);
}

std::optional<FoldError> Folder::Append(std::string_view utf8, std::string& out, FoldCounts& counts,
                                        BadBytes bad_bytes) {
    if (IsPlainAscii(utf8)) {
        out.append(utf8);
        return std::nullopt;
    }
    if (auto error = Decode(utf8, counts, bad_bytes)) return error;
    // Other scripts are transliterated a stretch at a time: their letters, the marks on them
    // and the blanks between their words.
    latin_.clear();
    for (std::size_t i = 0; i < units_.size();) {
        char32_t c = units_[i].code_point;
        int klass = c == kBadByte ? 0 : ClassOf(c);
        if (klass < kFirstScript) {
            latin_.push_back(units_[i++]);
            continue;
        }
        std::size_t j = i + 1;
        while (j < units_.size()) {
            char32_t d = units_[j].code_point;
            int k = d == kBadByte ? 0 : ClassOf(d);
            if (k == klass || k == kMarks) {
                ++j;
            } else if (d == ' ' && j + 1 < units_.size() && units_[j + 1].code_point != kBadByte &&
                       ClassOf(units_[j + 1].code_point) == klass) {
                ++j;
            } else {
                break;
            }
        }
        if (auto error = Transliterate(static_cast<std::size_t>(klass), i, j, counts)) return error;
        i = j;
    }
    Write(out, counts);
    return std::nullopt;
}

std::optional<FoldError> Folder::Decode(std::string_view utf8, FoldCounts& counts, BadBytes bad) {
    units_.clear();
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp = 0;
        std::size_t length = DecodeOne(utf8, i, cp);
        if (length == 0) {
            if (bad == BadBytes::kError) return FoldError{FoldError::Kind::kNotUtf8, i};
            ++counts.not_utf8;
            units_.push_back({kBadByte, static_cast<std::uint32_t>(i), 1});
            ++i;
            continue;
        }
        if (ClassOf(cp) == kUnassigned) return FoldError{FoldError::Kind::kUnassigned, i, cp};
        units_.push_back({cp, static_cast<std::uint32_t>(i), static_cast<std::uint8_t>(length)});
        i += length;
    }
    return std::nullopt;
}

std::optional<FoldError> Folder::Transliterate(std::size_t klass, std::size_t from, std::size_t to,
                                               FoldCounts& counts) {
    const std::string script = kScriptNames[klass];
    auto fail = [&](std::string detail) {
        return FoldError{FoldError::Kind::kScript, units_[from].offset, units_[from].code_point,
                         script, std::move(detail)};
    };
    const bool hebrew = script == "Hebrew";
    run_.clear();
    utf16_.clear();
    std::int64_t letters = 0;
    for (std::size_t i = from; i < to; ++i) {
        char32_t c = units_[i].code_point;
        counts.bytes += units_[i].length;
        if (c == ' ') {
            counts.bytes -= 1;
            run_.push_back(' ');
            utf16_.push_back(u' ');
            continue;
        }
        ++letters;
        char replacement = 0;
        if (hebrew && Hebrew(c, replacement) == HebrewMark::kDrop) continue;
        if (replacement != 0) {
            run_.push_back(replacement);
            utf16_.push_back(static_cast<char16_t>(replacement));
        } else {
            AppendUtf8(run_, c);
            AppendUtf16(utf16_, c);
        }
    }
    counts.to_ascii += letters;
    auto it = std::find_if(counts.scripts.begin(), counts.scripts.end(),
                           [&](const FoldCounts::Script& s) { return s.name == script; });
    if (it == counts.scripts.end()) {
        counts.scripts.push_back({script, letters});
    } else {
        it->characters += letters;
    }

    auto take = [&](char32_t cp) {
        if (IsBreathingMark(cp)) return;
        // A rare letter the transliteration leaves as it is (an old Cyrillic letter, a sign)
        // becomes a blank.
        if (ClassOf(cp) >= kFirstScript || ClassOf(cp) == kUnassigned) cp = kBadByte;
        latin_.push_back({cp, units_[from].offset, 0});
    };
    // The build's own rules first: no library to load. ICU for a script or a text they do not
    // cover.
    if (TransliterateByRules(script.c_str(), utf16_)) {
        for (std::size_t i = 0; i < utf16_.size(); ++i) {
            char32_t cp = utf16_[i];
            if (IsLeadUnit(cp) && i + 1 < utf16_.size() && IsTrailUnit(utf16_[i + 1])) {
                cp = PairCodePoint(cp, utf16_[++i]);
            }
            take(cp);
        }
        return std::nullopt;
    }
    if (api_ == nullptr) {
        std::string error;
        void* symbol =
            LoadFromModuleBesideProgram(ZD_TRANSLIT_MODULE_PATH, ZD_TRANSLIT_API_SYMBOL, error);
        if (symbol == nullptr) return fail(error);
        const auto* api = reinterpret_cast<const ZdTranslitApi* (*)()>(symbol)();
        if (api == nullptr || api->version != kZdTranslitApiVersion) {
            return fail(ZD_TRANSLIT_MODULE_PATH " is from another build");
        }
        api_ = api;
    }
    char error[256] = "";
    translit_.resize(run_.size() * 4 + 64);
    long n = api_->transliterate(script.c_str(), run_.data(), run_.size(), translit_.data(),
                                 translit_.size(), error, sizeof error);
    if (n > static_cast<long>(translit_.size())) {
        translit_.resize(static_cast<std::size_t>(n));
        n = api_->transliterate(script.c_str(), run_.data(), run_.size(), translit_.data(),
                                translit_.size(), error, sizeof error);
    }
    if (n < 0 || n > static_cast<long>(translit_.size())) return fail(error);
    std::string_view latin(translit_.data(), static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < latin.size();) {
        char32_t cp = 0;
        std::size_t length = DecodeOne(latin, i, cp);
        if (length == 0) return fail("the transliteration is not UTF-8");
        i += length;
        take(cp);
    }
    return std::nullopt;
}

void Folder::Write(std::string& out, FoldCounts& counts) {
    bool in_word = false, touched = false;
    unsigned char last = 0;  // the byte written before, within this text
    auto emit = [&](unsigned char c, bool folded) {
        if (booktext::EndsWord(c)) {
            if (in_word && touched) ++counts.words_folded;
            in_word = touched = false;
        } else {
            in_word = true;
            touched = touched || (folded && IsAlnum(c));
        }
        out.push_back(static_cast<char>(c));
        last = c;
    };
    // What stands after unit `j` on: a letter or digit, a blank (or the end), or anything else.
    enum class Next { kLetter, kBlank, kOther };
    auto next_of = [&](std::size_t j) {
        for (; j < latin_.size(); ++j) {
            char32_t c = latin_[j].code_point;
            unsigned char first = 0;
            if (c == kBadByte) return Next::kBlank;
            if (c < 0x80) {
                first = static_cast<unsigned char>(c);
            } else {
                const char* form = FormOf(c);
                if (form == nullptr) return Next::kBlank;
                if (*form == 0) continue;
                first = static_cast<unsigned char>(*form);
            }
            if (IsAlnum(first)) return Next::kLetter;
            return first <= ' ' || first == 127 ? Next::kBlank : Next::kOther;
        }
        return Next::kBlank;
    };

    // Whether a single quote `c` (the straight one included) is a quotation mark, written `,
    // rather than an apostrophe, by what stands before it and after it.
    auto is_quote = [&](char32_t c, Next next) {
        const bool straight = c == '\'';
        const bool after_word = IsAlnum(last);
        if (after_word && next == Next::kLetter) {
            // Between letters every single quote is an apostrophe (Lord's, Yahweh‘s misprinted).
            return false;
        }
        if (c == 0x2018 || c == 0x201B) return next != Next::kBlank;
        if (after_word && next == Next::kOther && !straight) {
            // It closes a quotation or a plural's possessive before punctuation (walk’?, the
            // priests’.): outside the word, as it is before a blank. A straight one keeps the
            // old rules (bible -f's "asses'." stores asses').
            return true;
        }
        if (after_word || next == Next::kBlank) {
            // After a letter it may close a quotation or a plural's possessive (the asses'):
            // an apostrophe, which the word rules drop before a blank.
            return false;
        }
        return straight ? next == Next::kLetter : true;
    };

    for (std::size_t i = 0; i < latin_.size(); ++i) {
        const Unit& u = latin_[i];
        const bool own = u.length > 0;  // a character of the input, not of a transliteration
        char32_t c = u.code_point;
        if (c == kBadByte || (c < 0x80 && (c < 32 || c == 127))) {
            emit(' ', false);
            if (own) counts.bytes += 1;
            ++counts.to_blank;
            continue;
        }
        const char* form = nullptr;
        if (c < 0x80) {
            if (c != '\'') {
                emit(static_cast<unsigned char>(c), !own);
                continue;
            }
        } else {
            form = FormOf(c);
            if (own) counts.bytes += u.length;
            if (form == nullptr) {
                emit(' ', false);
                if (own) ++counts.to_blank;
                continue;
            }
            if (own) ++counts.to_ascii;
            if (std::string_view(form) != "'") {
                // The apostrophes of a longer form (the triple prime's three) are single quotes
                // like any other, so that the folded text folds to itself.
                for (const char* p = form; *p != 0; ++p) {
                    if (*p != '\'') {
                        emit(static_cast<unsigned char>(*p), true);
                        continue;
                    }
                    const auto b = static_cast<unsigned char>(p[1]);
                    const Next next = b == 0       ? next_of(i + 1)
                                      : IsAlnum(b) ? Next::kLetter
                                      : b <= ' '   ? Next::kBlank
                                                   : Next::kOther;
                    const bool quote = is_quote('\'', next);
                    if (quote) ++counts.quotes;
                    emit(quote ? '`' : '\'', false);
                }
                continue;
            }
        }
        // A single quote or an apostrophe.
        const bool straight = c == '\'';
        const bool quote = is_quote(c, next_of(i + 1));
        if (quote) {
            ++counts.quotes;
            // A typed one changed; one a transliteration wrote (Hebrew's geresh) is counted with
            // the letters it came from.
            if (straight && own) counts.bytes += 1;
        }
        emit(quote ? '`' : '\'', false);
    }
    if (in_word && touched) ++counts.words_folded;
}

}  // namespace zd::folding
