// A tiny program over the platform layer, so the tests can watch real exits, screens and keys.
#include <string>

#include "platform/console.h"
#include "platform/file.h"
#include "platform/process.h"

int main(int argc, char** argv) {
    zd::platform::StartProgram();
    std::string mode = argc > 1 ? argv[1] : "";
    zd::platform::console::GotoXY(1, 15);
    zd::platform::console::Write("probe banner   ");
    if (mode == "stop") {
        zd::platform::console::WriteLine("a message");
        zd::platform::Stop();
    }
    if (mode == "error") zd::platform::RuntimeError(5, "probe");
    if (mode == "key") {
        zd::platform::console::GotoXY(1, 3);
        zd::platform::console::Write("press a key");
        zd::platform::WaitKey();
        zd::platform::console::GotoXY(1, 4);
        zd::platform::console::Write("after key");
        zd::platform::WaitKey();
        zd::platform::console::Write(" and again");
    }
    if (mode == "escape") {  // bytes from a data file that a terminal would take as commands
        zd::platform::console::GotoXY(1, 1);
        zd::platform::console::Write(
            "word\x1b[2J\x9b"
            "1m\x7f"
            "end");
    }
    if (mode == "write") {  // writes argv[2] bytes to argv[3], reports the count moved
        zd::platform::File file;
        int error = file.Create(argv[3]);
        std::string bytes(std::stoul(argv[2]), 'x');
        zd::platform::IoResult put = file.Write(bytes.data(), bytes.size());
        zd::platform::console::GotoXY(1, 1);
        zd::platform::console::Write("create " + std::to_string(error) + " count " +
                                     std::to_string(put.count) + " error " +
                                     std::to_string(put.error));
    }
    zd::platform::Finish();
}
