// zandore-icu.so: ICU's transliterators to Latin, one per script, made on first use and kept
// to the end of the program. ICU's own scheme for each script ("Greek-Latin": UNGEGN;
// "Hebrew-Latin", "Cyrillic-Latin": ICU's), made from the rules the build took out of it
// (translit_chain.h) for the text the folding hands over; through ICU's registry, whose loading
// costs tens of milliseconds, for a script the build took no rules for or another text.
#include <unicode/ustring.h>
#include <unicode/utrans.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "folding/translit_api.h"
#include "folding/translit_chain.h"

namespace {

struct Transliterators {
    UTransliterator* prebuilt = nullptr;
    UTransliterator* registry = nullptr;
    bool registry_failed = false;  // said once; "no transliterator for" after
    std::string error;             // why the one asked for could not be made
};

// Closed at exit, so that a leak checker sees only what a run leaks.
struct Made : std::map<std::string, Transliterators> {
    ~Made() {
        for (auto& [script, t] : *this) {
            if (t.prebuilt != nullptr) utrans_close(t.prebuilt);
            if (t.registry != nullptr) utrans_close(t.registry);
        }
    }
};

UTransliterator* For(const char* script, const std::u16string& text, std::string& error) {
    static Made made;
    Transliterators& t = made[script];
    if (zd::folding::PrebuiltCovers(script, reinterpret_cast<const UChar*>(text.data()),
                                    static_cast<int32_t>(text.size()))) {
        if (t.prebuilt == nullptr && t.error.empty()) {
            t.prebuilt = zd::folding::OpenPrebuilt(script, t.error);
        }
        error = t.error;
        return t.prebuilt;
    }
    if (t.registry == nullptr && !t.registry_failed) {
        t.registry_failed = true;
        std::string id = std::string(script) + "-Latin";
        std::u16string uid(id.begin(), id.end());
        UErrorCode e = U_ZERO_ERROR;
        t.registry = utrans_openU(reinterpret_cast<const UChar*>(uid.c_str()), -1, UTRANS_FORWARD,
                                  nullptr, 0, nullptr, &e);
        if (U_FAILURE(e)) {
            error = "ICU has no transliterator " + id + " (" + u_errorName(e) + ")";
            t.registry = nullptr;
        } else {
            t.registry_failed = false;
        }
    }
    return t.registry;
}

long Transliterate(const char* script, const char* in, std::size_t length, char* out,
                   std::size_t capacity, char* error, std::size_t error_size) {
    UErrorCode e = U_ZERO_ERROR;
    std::int32_t units = 0;
    u_strFromUTF8(nullptr, 0, &units, in, static_cast<std::int32_t>(length), &e);
    // A transliteration may grow the text a few times over (one letter to "ch", marks added).
    std::u16string text(static_cast<std::size_t>(units) * 4 + 16, u'\0');
    e = U_ZERO_ERROR;
    u_strFromUTF8(reinterpret_cast<UChar*>(text.data()), units, nullptr, in,
                  static_cast<std::int32_t>(length), &e);
    std::string why;
    UTransliterator* t = For(script, text.substr(0, static_cast<std::size_t>(units)), why);
    if (t == nullptr) {
        std::snprintf(
            error, error_size, "%s",
            why.empty() ? ("no transliterator for " + std::string(script)).c_str() : why.c_str());
        return -1;
    }
    std::int32_t limit = units;
    e = U_ZERO_ERROR;
    utrans_transUChars(t, reinterpret_cast<UChar*>(text.data()), &units,
                       static_cast<std::int32_t>(text.size()), 0, &limit, &e);
    if (U_FAILURE(e)) {
        std::snprintf(error, error_size, "%s-Latin failed: %s", script, u_errorName(e));
        return -1;
    }
    std::int32_t bytes = 0;
    e = U_ZERO_ERROR;
    u_strToUTF8(nullptr, 0, &bytes, reinterpret_cast<const UChar*>(text.data()), units, &e);
    if (static_cast<std::size_t>(bytes) > capacity) return bytes;
    e = U_ZERO_ERROR;
    u_strToUTF8(out, static_cast<std::int32_t>(capacity), &bytes,
                reinterpret_cast<const UChar*>(text.data()), units, &e);
    return U_FAILURE(e) && e != U_STRING_NOT_TERMINATED_WARNING ? -1 : bytes;
}

const ZdTranslitApi kApi = {kZdTranslitApiVersion, Transliterate};

}  // namespace

extern "C" __attribute__((visibility("default"))) const ZdTranslitApi* zd_translit_api() {
    return &kApi;
}
