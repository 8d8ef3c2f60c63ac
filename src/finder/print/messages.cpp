/*
 * Turns failures into one-line complaints on standard error, each sent through Complain, which
 * flushes standard output first. Files are named through ShownNames, so each function needs the
 * one that belongs to the folder being reported. Nothing here keeps state or sets an exit status;
 * that stays with the caller.
 */
#include "finder/print/messages.h"

#include "finder/print/streams.h"
#include "finder/search/verse_walk.h"
#include "platform/dos_error.h"

namespace zd::finder {

using platform::DosErrorText;
using platform::Status;

// A status that carries its own line is printed as it stands; otherwise the location and the
// error's text make the message.
void ReportSettings(const ShownNames& shown, const Status& status) {
    Complain(status.line ? *status.line
                         : shown.Name(status.location) + ": " + DosErrorText(status.error));
}

void ReportOpenFailure(const ShownNames& shown, int error) {
    std::string message = shown.Name(Settings.ConcordanceName) + ": " + DosErrorText(error);
    if (!shown.have_defaults()) {
        message += shown.folder().empty()
                       ? " (no ZANDORE.DEF here: run zdfind in a data folder or give -C DIR)"
                       : " (no ZANDORE.DEF in " + shown.folder() + ")";
    }
    Complain(message);
}

void ReportDamage(const ShownNames& shown, const concordance::Damage& damage) {
    const std::string name = shown.Name(Settings.ConcordanceName);
    // A nonzero read_error means the read itself failed; with zero, damage.reason tells what was
    // wrong at the offset.
    if (damage.read_error != 0) {
        Complain(name + ": read error at offset " + std::to_string(damage.offset) + ": " +
                 DosErrorText(damage.read_error));
    } else {
        Complain(name + ": damaged at offset " + std::to_string(damage.offset) + ": " +
                 damage.reason);
    }
}

void ReportProblems(const ShownNames& shown, const SearchResult& found) {
    for (const FileProblem& problem : found.unreadable)
        Complain(shown.Name(problem.path) + ": " + BookTextProblem(problem.error));
    for (const std::string& note : found.notes) Complain(note);
}

void ReportNoEntry(const std::string& word, const std::vector<std::string>& near) {
    std::string line = "no entry for \"" + word + "\" in the concordance";
    // Near words "a" and "b" give "; nearest: a, b"; an empty list adds nothing.
    for (std::size_t i = 0; i < near.size(); ++i) line += (i == 0 ? "; nearest: " : ", ") + near[i];
    Complain(line);
}

}  // namespace zd::finder
