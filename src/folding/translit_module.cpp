// zandore-icu.so: ICU's transliterators to Latin, one per script, made on first use and kept
// to the end of the program (making one costs milliseconds; using it, microseconds).
#include <unicode/ustring.h>
#include <unicode/utrans.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "folding/translit_api.h"

namespace {

// ICU's own scheme for each script ("Greek-Latin": UNGEGN; "Hebrew-Latin", "Cyrillic-Latin":
// ICU's), by the script's name.
// Closed at exit, so that a leak checker sees only what a run leaks.
struct Made : std::map<std::string, UTransliterator*> {
    ~Made() {
        for (auto& [script, t] : *this)
            if (t != nullptr) utrans_close(t);
    }
};

UTransliterator* For(const char* script, char* error, std::size_t error_size) {
    static Made made;
    auto it = made.find(script);
    if (it != made.end()) return it->second;
    std::string id = std::string(script) + "-Latin";
    std::u16string uid(id.begin(), id.end());
    UErrorCode e = U_ZERO_ERROR;
    UTransliterator* t = utrans_openU(reinterpret_cast<const UChar*>(uid.c_str()), -1,
                                      UTRANS_FORWARD, nullptr, 0, nullptr, &e);
    if (U_FAILURE(e)) {
        std::snprintf(error, error_size, "ICU has no transliterator %s (%s)", id.c_str(),
                      u_errorName(e));
        t = nullptr;
    }
    made.emplace(script, t);
    return t;
}

long Transliterate(const char* script, const char* in, std::size_t length, char* out,
                   std::size_t capacity, char* error, std::size_t error_size) {
    UTransliterator* t = For(script, error, error_size);
    if (t == nullptr) {
        if (error[0] == 0) std::snprintf(error, error_size, "no transliterator for %s", script);
        return -1;
    }
    UErrorCode e = U_ZERO_ERROR;
    std::int32_t units = 0;
    u_strFromUTF8(nullptr, 0, &units, in, static_cast<std::int32_t>(length), &e);
    // A transliteration may grow the text a few times over (one letter to "ch", marks added).
    std::u16string text(static_cast<std::size_t>(units) * 4 + 16, u'\0');
    e = U_ZERO_ERROR;
    u_strFromUTF8(reinterpret_cast<UChar*>(text.data()), units, nullptr, in,
                  static_cast<std::int32_t>(length), &e);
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
