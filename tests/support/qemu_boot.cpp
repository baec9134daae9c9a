/*
 * Boots a CD image in QEMU and waits for a text on the guest's serial port. The machine is started
 * in the background through RunCommand, which returns its process id; the serial file beside the
 * image is then polled until the text shows, time runs out or the process ends. The verdict comes
 * from the file as it stands after the stop.
 */
#include "qemu_boot.h"

#include "iso_maker.h"

#include <chrono>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path &file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Running(const std::string &pid) {
    std::string out;
    // Signal 0 delivers nothing; the exit status just tells whether the process can be signalled.
    return RunCommand("kill -0 " + pid, &out);
}

} // namespace

bool HaveQemu() {
    std::string out;
    return RunCommand("command -v qemu-system-x86_64", &out);
}

bool BootCdUntilSerial(const fs::path &image, const std::string &expected, int seconds,
                       std::string *serial, std::string *error) {
    const fs::path out = image.string() + ".serial";
    const fs::path log = image.string() + ".qemu.log";
    // Text left by an earlier run would otherwise count as a match.
    fs::remove(out);
    // timeout(1) ends QEMU even when this process dies before it stops it.
    const std::string command =
        "timeout " + std::to_string(seconds + 60) +
        " qemu-system-x86_64 -nodefaults -display none -serial 'file:" + out.string() +
        "' -cdrom '" + image.string() + "' -boot d -no-reboot -m 64 </dev/null >'" + log.string() +
        "' 2>&1 & echo $!";
    std::string pid;
    if (!RunCommand(command, &pid) || pid.empty()) {
        *error = "qemu-system-x86_64 did not start";
        return false;
    }
    pid.erase(pid.find_last_not_of("\n") + 1);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    bool found = false;
    while (!found && std::chrono::steady_clock::now() < until && Running(pid)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        *serial = ReadText(out);
        found = serial->find(expected) != std::string::npos;
    }
    std::string ignored;
    // The id is that of timeout, which passes the signal on to QEMU. The loop below then waits up
    // to 10 seconds for it to end.
    RunCommand("kill " + pid, &ignored);
    for (int i = 0; i < 100 && Running(pid); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    *serial = ReadText(out);
    *error = ReadText(log);
    return serial->find(expected) != std::string::npos;
}
