// zdconv input output: converts a version 2 concordance file into the version 3 layout.
#include "converter/converter.h"
#include "platform/process.h"

int main(int argc, char** argv) {
    zd::StartProgram();
    zd::converter::RunProgram(argc, argv);
}
