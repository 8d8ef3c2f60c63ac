// Which books a master concordance holds: the book byte of every reference, in one pass.
#pragma once

#include <bitset>
#include <optional>
#include <string_view>

namespace zd::concordance {

using HeldBooks = std::bitset<256>;  // indexed by the reference's book byte (1 to 253)

// The books that any reference of the master `dos_name` names; nothing when the file cannot be
// opened (there is no master yet). A damaged file gives the books read up to the damage.
std::optional<HeldBooks> BooksHeld(std::string_view dos_name);

}  // namespace zd::concordance
