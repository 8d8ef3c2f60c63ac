/*
 * Builds the reason texts for a broken layout, which EntryReader and LayoutCheck put into Damage
 * beside the offset. The texts end without a full stop because VerifyConcordance adds it when it
 * shows one. Words taken from the file pass through Quoted, so a damaged word's odd bytes appear
 * as \xNN.
 */
#include <cstdint>
#include <string>
#include <string_view>

#include "concordance/layout.h"
#include "concordance/reader.h"

namespace zd::concordance::damage {

std::string EndsAfterMarker() { return "the file ends after an entry marker, before any word"; }
std::string ZeroWhereWordBegins() { return "byte 0 where a word begins"; }
std::string ZeroEndsButFileGoesOn() { return "byte 0 ends the data here, but the file goes on"; }
std::string EndsInsideWord(std::uint64_t word_start) {
    return "the file ends inside the word that begins at offset " + std::to_string(word_start);
}
std::string ZeroInsideWord() { return "byte 0 inside a word"; }
std::string MarkerInsideWord(std::uint64_t word_start) {
    return "an entry marker inside the word that begins at offset " + std::to_string(word_start) +
           " (its 254 is missing)";
}
std::string NoWord() { return "an entry without a word"; }
std::string OutOfOrder(std::string_view word, std::string_view previous) {
    return Quoted(word) + " does not sort after " + Quoted(previous) + " before it";
}
std::string WordEndInReferences(std::string_view word) {
    return "byte 254 inside the references of " + Quoted(word);
}
std::string NoReferences(std::string_view word) {
    return "the entry of " + Quoted(word) + " has no references";
}
// Both readers report a 254 in the references before they come here, so a `stop` that is neither
// negative nor 0 can only be 255.
std::string CutReference(std::string_view word, int stop) {
    std::string what = stop < 0           ? "the file ends"
                       : stop == kDataEnd ? "byte 0 comes"
                                          : "an entry marker comes";
    return what + " inside a reference of " + Quoted(word);
}
namespace {
// Takes the packed number apart: 0x01020A gives "1 2:10". The book needs no mask, since a key has
// just 24 bits.
std::string Shown(std::uint32_t reference) {
    return std::to_string(reference >> 16) + " " + std::to_string(reference >> 8 & 0xff) + ":" +
           std::to_string(reference & 0xff);
}
}  // namespace

std::string ReferenceOutOfOrder(std::string_view word, std::uint32_t reference,
                                std::uint32_t previous) {
    return "reference " + Shown(reference) + " of " + Quoted(word) + " does not sort after " +
           Shown(previous) + " before it";
}
// The limit counts the word, its 254 and the references together. With `word_whole` false the word
// is not shown, and EntryReader passes an empty one.
std::string TooLong(std::string_view word, bool word_whole) {
    const std::string limit = std::to_string(kEntryBufferSize);
    if (!word_whole) return "a word longer than " + limit + " bytes: its 254 is missing";
    return "the entry of " + Quoted(word) + " is longer than " + limit +
           " bytes, the most the layout holds";
}
std::string ReadFailed() { return "the file cannot be read on"; }

}  // namespace zd::concordance::damage
