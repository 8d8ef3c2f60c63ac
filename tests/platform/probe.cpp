// A tiny program over the platform layer, so the tests can watch real exits, screens and keys.
#include <string>

#include "platform/console.h"
#include "platform/file.h"
#include "platform/process.h"

int main(int argc, char** argv) {
    zd::StartProgram();
    std::string mode = argc > 1 ? argv[1] : "";
    zd::console::GotoXY(1, 15);
    zd::console::Write("probe banner   ");
    if (mode == "stop") {
        zd::console::WriteLine("a message");
        zd::Stop();
    }
    if (mode == "error") zd::RuntimeError(5, "probe");
    if (mode == "key") {
        zd::console::GotoXY(1, 3);
        zd::console::Write("press a key");
        zd::WaitKey();
        zd::console::GotoXY(1, 4);
        zd::console::Write("after key");
        zd::WaitKey();
        zd::console::Write(" and again");
    }
    if (mode == "escape") {  // bytes from a data file that a terminal would take as commands
        zd::console::GotoXY(1, 1);
        zd::console::Write(
            "word\x1b[2J\x9b"
            "1m\x7f"
            "end");
    }
    if (mode == "write") {  // writes argv[2] bytes to argv[3], reports the count moved
        zd::File file;
        int error = file.Create(argv[3]);
        std::string bytes(std::stoul(argv[2]), 'x');
        zd::IoResult put = file.Write(bytes.data(), bytes.size());
        zd::console::GotoXY(1, 1);
        zd::console::Write("create " + std::to_string(error) + " count " +
                           std::to_string(put.count) + " error " + std::to_string(put.error));
    }
    zd::Finish();
}
