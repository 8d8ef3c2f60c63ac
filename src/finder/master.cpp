/*
 * Opens the concordance named in the settings and lets a pass go on only when its size agrees with
 * the record beside it. Failures are reported here, so the caller learns only true or false.
 */
#include "finder/master.h"

#include <cstdint>
#include <optional>

#include "concordance/record.h"
#include "finder/print/messages.h"
#include "finder/print/streams.h"

namespace zd::finder {

bool OpenMaster(const ShownNames& shown, platform::File& master) {
    if (int error = master.OpenRead(Settings.ConcordanceName); error != 0) {
        ReportOpenFailure(shown, error);
        return false;
    }
    std::optional<concordance::MasterState> recorded =
        concordance::ReadRecord(Settings.ConcordanceName);
    // Without a record there is no size to compare, so the open file is accepted as it is.
    if (!recorded) return true;
    int error = 0;
    const std::int64_t size = master.Size(&error);
    if (size < 0) {
        ReportOpenFailure(shown, error);
        return false;
    }
    // The cast is sound because a negative size has already returned above.
    if (static_cast<std::uint64_t>(size) == recorded->size) return true;
    Complain(shown.Name(Settings.ConcordanceName) + ": does not match its record: " +
             concordance::RecordMismatch({static_cast<std::uint64_t>(size), 0}, *recorded));
    return false;
}

}  // namespace zd::finder
