// zdtally word [first [last]]: in how many verses of the books first to last the word occurs.
#include "counter/counter.h"
#include "platform/process.h"

int main(int argc, char** argv) {
    zd::StartProgram();
    zd::RunTally(argc, argv);
}
