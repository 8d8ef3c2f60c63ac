// zdbuild FIRST LAST: builds the master concordance from the book texts FIRST to LAST, the
// last book first, each scanned, sorted, merged, logged in "BookDone" and verified.
#include <string_view>
#include <vector>

#include "builder/driver.h"
#include "platform/process.h"

int main(int argc, char** argv) {
    zd::StartProgram();
    std::vector<std::string_view> arguments(argv + 1, argv + argc);
    zd::RunBuilder(arguments);
    zd::Finish();
}
