// zdload [floppy name [target]]: joins a floppy disk set back into the concordance file.
#include "platform/process.h"
#include "transfer/disk_set.h"

int main(int argc, char** argv) {
    zd::StartProgram();
    using namespace zd::transfer;
    RunLoad(NameArgument(argc, argv, 1, kDefaultFloppy),
            NameArgument(argc, argv, 2, kDefaultConcordance));
}
