// zdimport INPUT... OUTPUT-DIRECTORY: Bible texts to the book text files that zdbuild scans.
#include <string_view>
#include <vector>

#include "importer/program.h"

int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    return zd::importer::Run(arguments);
}
