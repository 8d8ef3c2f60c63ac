// zdunload [source [floppy name]]: copies the concordance onto a set of floppy disks.
#include "platform/process.h"
#include "transfer/disk_set.h"

int main(int argc, char** argv) {
    zd::StartProgram();
    using namespace zd::transfer;
    RunUnload(NameArgument(argc, argv, 1, kDefaultConcordance),
              NameArgument(argc, argv, 2, kDefaultFloppy));
}
