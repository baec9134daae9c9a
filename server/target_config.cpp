// The configfs steps, in the order the kernel needs: the backstore is enabled before the
// port, and the nexus exists before the LUN, or the scan finds no nexus and no drive.
#include "server/target_config.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace serve {
namespace {

const std::string ConfigRoot = "/sys/kernel/config";
const std::string Target = ConfigRoot + "/target";
// Names of our own, so that a later start finds what a killed run left behind.
const std::string Hba = Target + "/core/user_8270";
const std::string Port = Target + "/loopback/naa.5001405827000001";
const std::string PortGroup = Port + "/tpgt_1";
const std::string Luns = PortGroup + "/lun";
const std::string Initiator = "naa.5001405827000002";

// The first drive keeps the name a single drive always had.
std::string BackstoreName(int index) {
    return index == 0 ? "plivanto" : "plivanto" + std::to_string(index);
}
std::string Backstore(int index) { return Hba + "/" + BackstoreName(index); }
std::string Lun(int index) { return Luns + "/lun_" + std::to_string(index); }

bool Exists(const std::string &path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

bool Fail(std::string *error, const std::string &what) {
    *error = what + ": " + std::strerror(errno);
    return false;
}

bool WriteText(const std::string &path, const std::string &text, std::string *error) {
    std::ofstream f(path);
    f << text << std::flush;
    if (!f)
        return Fail(error, "cannot write '" + text + "' to " + path);
    return true;
}

bool MakeDir(const std::string &path, std::string *error) {
    if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
        return Fail(error, "cannot create " + path);
    return true;
}

bool RemoveDir(const std::string &path, std::string *error) {
    if (Exists(path) && rmdir(path.c_str()) != 0)
        return Fail(error, "cannot remove " + path);
    return true;
}

bool ModuleLoaded(const char *name) { return Exists(std::string("/sys/module/") + name); }

// The entries of a folder of the given file type: configfs shows its objects as folders, a
// LUN's backstore as a link.
std::vector<std::string> Entries(const std::string &path, mode_t type) {
    std::vector<std::string> found;
    if (DIR *dir = opendir(path.c_str())) {
        while (dirent *e = readdir(dir)) {
            struct stat st;
            std::string full = path + "/" + e->d_name;
            if (e->d_name[0] != '.' && lstat(full.c_str(), &st) == 0 &&
                (st.st_mode & S_IFMT) == type)
                found.push_back(full);
        }
        closedir(dir);
    }
    return found;
}
std::vector<std::string> SubFolders(const std::string &path) { return Entries(path, S_IFDIR); }
std::vector<std::string> Links(const std::string &path) { return Entries(path, S_IFLNK); }

std::string ReadLine(const std::string &path) {
    std::ifstream f(path);
    std::string line;
    std::getline(f, line);
    return line;
}

} // namespace

std::string MissingPrerequisite() {
    if (geteuid() != 0)
        return "plivanto-vdrive needs root: it configures the kernel's SCSI target";
    for (const char *module : {"target_core_user", "tcm_loop"}) {
        if (!ModuleLoaded(module))
            return std::string("the kernel module ") + module + " is not loaded (modprobe " +
                   module + ")";
    }
    if (!Exists(Target)) {
        mount("none", ConfigRoot.c_str(), "configfs", 0, nullptr);
        if (!Exists(Target))
            return "configfs is not mounted on " + ConfigRoot + " (mount -t configfs none " +
                   ConfigRoot + ")";
    }
    return "";
}

bool TakeServerLock(std::string *error) {
    std::string path = Exists("/run") ? "/run/plivanto-vdrive.lock" : "/tmp/plivanto-vdrive.lock";
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return Fail(error, "cannot open " + path);
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        *error = errno == EWOULDBLOCK ? "another plivanto-vdrive is serving a drive (" + path + ")"
                                      : "cannot lock " + path + ": " + std::strerror(errno);
        close(fd);
        return false;
    }
    return true; // the descriptor stays open, and locked, for the life of the process
}

bool CreateBackstore(int index, const std::string &discFile, std::string *error) {
    const std::string backstore = Backstore(index);
    if (!MakeDir(Hba, error) || !MakeDir(backstore, error))
        return false;
    // Sizes are the drive's to report (READ CAPACITY reaches the recorder); this only bounds
    // what the target core believes, so it is the largest disc the recorder models.
    const char *settings[] = {"hw_block_size=2048", "dev_size=137438953472"};
    if (!WriteText(backstore + "/control", "dev_config=plivanto/" + discFile, error))
        return false;
    for (const char *s : settings)
        if (!WriteText(backstore + "/control", s, error))
            return false;
    // A SYNCHRONIZE CACHE draining a full buffer at 1x, or a blank without Immed, can outlast
    // the kernel's default 30 s per command; a bound still fails the commands of a server
    // that was killed.
    if (Exists(backstore + "/attrib/cmd_time_out"))
        WriteText(backstore + "/attrib/cmd_time_out", "120", error);
    return WriteText(backstore + "/enable", "1", error);
}

bool FindRing(int index, std::string *device, size_t *mapSize, std::string *error) {
    const std::string prefix = "tcm-user/8270/" + BackstoreName(index) + "/";
    DIR *dir = opendir("/sys/class/uio");
    if (!dir)
        return Fail(error, "cannot list /sys/class/uio");
    std::string found;
    while (dirent *e = readdir(dir)) {
        std::string base = std::string("/sys/class/uio/") + e->d_name;
        if (e->d_name[0] != '.' && ReadLine(base + "/name").rfind(prefix, 0) == 0)
            found = e->d_name;
    }
    closedir(dir);
    if (found.empty()) {
        *error = "the kernel made no UIO device for the backstore";
        return false;
    }
    *device = "/dev/" + found;
    *mapSize = std::stoul(ReadLine("/sys/class/uio/" + found + "/maps/map0/size"), nullptr, 0);
    return true;
}

bool CreatePort(int drives, std::string *error) {
    if (!MakeDir(Target + "/loopback", error) || !MakeDir(Port, error) ||
        !MakeDir(PortGroup, error) || !WriteText(PortGroup + "/nexus", Initiator, error))
        return false;
    // In the order of the drives, so that the kernel numbers them in that order.
    for (int i = 0; i < drives; ++i) {
        const std::string link = Lun(i) + "/" + BackstoreName(i);
        if (!MakeDir(Lun(i), error))
            return false;
        if (symlink(Backstore(i).c_str(), link.c_str()) != 0)
            return Fail(error, "cannot link the backstore into " + Lun(i));
    }
    return true;
}

bool RemovePort(std::string *error) {
    for (const std::string &lun : SubFolders(Luns)) {
        for (const std::string &link : Links(lun))
            if (unlink(link.c_str()) != 0)
                return Fail(error, "cannot remove " + link);
        if (!RemoveDir(lun, error))
            return false;
    }
    if (Exists(PortGroup + "/nexus") && !ReadLine(PortGroup + "/nexus").empty() &&
        !WriteText(PortGroup + "/nexus", "NULL", error))
        return false;
    return RemoveDir(PortGroup, error) && RemoveDir(Port, error);
}

bool RemoveStale(std::string *error) {
    // A killed server leaves its commands in the ring, and the LUN goes only once they end:
    // the kernel fails them at once (CHECK CONDITION) instead of at their timeout.
    std::string ignored;
    for (const std::string &backstore : SubFolders(Hba))
        if (Exists(backstore + "/action/reset_ring"))
            WriteText(backstore + "/action/reset_ring", "2", &ignored);
    return RemoveAll(error);
}

bool RemoveAll(std::string *error) {
    if (!RemovePort(error))
        return false;
    for (const std::string &backstore : SubFolders(Hba))
        if (!RemoveDir(backstore, error))
            return false;
    return RemoveDir(Hba, error);
}

} // namespace serve
