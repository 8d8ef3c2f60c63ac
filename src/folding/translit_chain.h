// ICU's <Script>-Latin transliterators made from the rules that the build took out of them
// (make_translit), without ICU's registry of transliterators: the registry's loading costs tens
// of milliseconds, these rules compile in well under one. Part of zandore-icu.so.
#pragma once

#include <unicode/utrans.h>

#include <string>

namespace zd::folding {

// A new transliterator from `script` (as ICU names it: "Greek") to Latin that gives what ICU's
// own "<script>-Latin" gives; null when the build took no rules for that script (the caller then
// asks the registry), or with `error` set when the rules did not compile. The caller closes it
// with utrans_close.
UTransliterator* OpenPrebuilt(const char* script, std::string& error);

// Whether the text (UTF-16) holds only characters the rules for `script` were made for: the
// script's letters, the marks that go on any script, and ASCII, as the folding hands them over.
// The rules' sets were cut down to those (and what they may turn into); any other text is for
// the registry's transliterator. False when the build took no rules for the script.
bool PrebuiltCovers(const char* script, const UChar* text, int32_t length);

}  // namespace zd::folding
