/*
 * Builds a boot image by writing assembler source around the message, running as and objcopy
 * through the shell, and reading back the 512-byte sector they leave. The sector is then extended
 * to a floppy image or by the padding asked for. The intermediate files sit beside the target
 * under its name plus a suffix. They are removed on success and stay after a failure, when the log
 * supplies the error text.
 */
#include "boot_image.h"

#include "iso_maker.h"

#include <fstream>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Where it is loaded to (0:7C00 or 7C0:0) does not matter: the message is found from the
// return address of a call, with DS = CS. COM1 is set to 115200 8N1 before the first byte.
std::string BootSource(const std::string &message) {
    // The message lands inside a quoted assembler string, so quotes and backslashes in it are read
    // as assembler syntax. Code and message must end before byte 510, because .org cannot move
    // backwards and the assembler then fails.
    std::ostringstream s;
    s << R"(        .code16
        .text
        jmp start
        .org 64
start:  cli
        push %cs
        pop %ds
        mov $0x3f9, %dx
        xor %al, %al
        out %al, %dx
        mov $0x3fb, %dx
        mov $0x80, %al
        out %al, %dx
        mov $0x3f8, %dx
        mov $1, %al
        out %al, %dx
        mov $0x3f9, %dx
        xor %al, %al
        out %al, %dx
        mov $0x3fb, %dx
        mov $3, %al
        out %al, %dx
        call here
here:   pop %si
        add $(message - here), %si
next:   lodsb
        test %al, %al
        jz done
        mov %al, %ah
        mov $0x3fd, %dx
wait:   in %dx, %al
        test $0x20, %al
        jz wait
        mov %ah, %al
        mov $0x3f8, %dx
        out %al, %dx
        jmp next
done:   hlt
        jmp done
message: .asciz ")"
      << message << R"(\r\n"
        .org 510
        .byte 0x55, 0xaa
)";
    return s.str();
}

std::string ReadText(const fs::path &file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

bool HaveBootAssembler() {
    std::string out;
    return RunCommand("command -v as", &out) && RunCommand("command -v objcopy", &out);
}

bool MakeSerialBootImage(const fs::path &file, const std::string &message, TBootImageKind kind,
                         std::string *error, size_t padding) {
    const fs::path source = file.string() + ".s";
    const fs::path object = file.string() + ".o";
    const fs::path sector = file.string() + ".bin";
    const fs::path log = file.string() + ".log";
    std::ofstream(source) << BootSource(message);
    std::string out;
    // as starts the log afresh and objcopy appends to it, so the log holds the words of whichever
    // tool failed.
    const std::string command = "as --32 -o '" + object.string() + "' '" + source.string() +
                                "' >'" + log.string() + "' 2>&1 && objcopy -O binary -j .text '" +
                                object.string() + "' '" + sector.string() + "' >>'" + log.string() +
                                "' 2>&1";
    std::error_code ec;
    // A missing sector file gives an error value instead of a size, which is not 512 either.
    if (!RunCommand(command, &out) || fs::file_size(sector, ec) != 512) {
        *error = "as/objcopy: " + ReadText(log);
        return false;
    }
    std::ifstream in(sector, std::ios::binary);
    std::vector<char> bytes(512);
    in.read(bytes.data(), 512);
    if (kind == TBootImageKind::Floppy144)
        bytes.resize(1474560, 0);
    else
        bytes.resize(512 + padding, char(0xE5));
    std::ofstream(file, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    for (const fs::path &p : {source, object, sector, log})
        fs::remove(p);
    return true;
}
