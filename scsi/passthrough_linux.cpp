// The Linux backend: SG_IO on /dev/srN, drives found under /sys/class/block.
#include "os_backend.h"
#include "sg_translate.h"
#include "sysfs_names.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <system_error>
#include <unistd.h>

namespace {

// Finds srN drives, opens them, passes commands to the kernel and works out a drive's SCSI
// address. The scan lists this directory, keeps the srN names and turns them into /dev paths; Open
// makes one of those a descriptor that Send, QueryAddress and Close take. An address is read from
// the name that the sysfs "device" link ends in, so no command goes to the drive for it. Nothing
// is kept between calls.
constexpr const char *BlockClassDir = "/sys/class/block";

// N of "srN", or -1.
long SrNumber(const std::string &name) {
    // "sr0" is the shortest name that passes, so there is at least one character to parse.
    if (name.size() < 3 || name.compare(0, 2, "sr") != 0)
        return -1;
    long n = 0;
    const char *first = name.data() + 2, *last = name.data() + name.size();
    auto [end, ec] = std::from_chars(first, last, n);
    // Text after the number spoils the match: "sr10" gives 10, "sr1x" gives -1.
    return ec == std::errc() && end == last ? n : -1;
}

// True only if the whole text is a decimal number that fits. "12a" fails but may leave 12 in
// *value, so use the value only after True.
bool ParseNumber(const std::string &text, unsigned long long *value) {
    const char *last = text.data() + text.size();
    auto [end, ec] = std::from_chars(text.data(), last, *value);
    return !text.empty() && ec == std::errc() && end == last;
}

// A directory that cannot be opened gives an empty list, so the scan then finds no drives instead
// of failing. The names come in no set order and include "." and "..".
std::vector<std::string> ListDir(const char *dir) {
    std::vector<std::string> names;
    if (DIR *d = opendir(dir)) {
        while (const dirent *e = readdir(d))
            names.emplace_back(e->d_name);
        closedir(d);
    }
    return names;
}

// The last component of the target of the "device" link in sysfsDir.
bool DeviceLinkName(const std::string &sysfsDir, std::string *name) {
    char target[4096];
    ssize_t n = readlink((sysfsDir + "/device").c_str(), target, sizeof target - 1);
    if (n <= 0)
        return false;
    // readlink writes no terminating zero, so the length it returned bounds the string. A target
    // ending in "/3:0:0:0" gives "3:0:0:0".
    std::string link(target, static_cast<size_t>(n));
    *name = link.substr(link.find_last_of('/') + 1);
    return true;
}

// The sysfs directory of the block device behind handle, else of the path's last component.
std::string SysfsDirOf(const char *path, TDeviceHandle handle) {
    struct stat st {};
    // The open device's own number comes first because the path may be a symbolic link such as
    // /dev/cdrom, whose name has no entry under the class directory.
    if (handle >= 0 && fstat(static_cast<int>(handle), &st) == 0 && S_ISBLK(st.st_mode))
        return "/sys/dev/block/" + std::to_string(major(st.st_rdev)) + ":" +
               std::to_string(minor(st.st_rdev));
    std::string p(path);
    // Without a slash, npos + 1 wraps to 0 and the whole path is the name.
    return std::string(BlockClassDir) + "/" + p.substr(p.find_last_of('/') + 1);
}

} // namespace

std::vector<std::string> OrderedSrNames(const std::vector<std::string> &names) {
    std::vector<std::string> sr;
    std::copy_if(names.begin(), names.end(), std::back_inserter(sr),
                 [](const std::string &n) { return SrNumber(n) >= 0; });
    // Sorted by number, since as text "sr10" would come before "sr2".
    std::sort(sr.begin(), sr.end(),
              [](const std::string &a, const std::string &b) { return SrNumber(a) < SrNumber(b); });
    return sr;
}

// Takes the kernel's host:channel:target:lun form: "2:0:1:0" gives host 2, target 1, LUN 0. The
// channel must parse but is not returned. The outputs are written only once every check has
// passed.
bool ParseScsiAddress(const std::string &name, uint8_t *hostAdapter, uint8_t *target,
                      uint8_t *lun) {
    unsigned long long parts[4];
    size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        // The last part runs to the end of the name, so a fifth number stays in it ("4:5") and
        // ParseNumber refuses it.
        size_t colon = i < 3 ? name.find(':', start) : name.size();
        if (colon == std::string::npos ||
            !ParseNumber(name.substr(start, colon - start), &parts[i]))
            return false;
        start = colon + 1;
    }
    // Refused rather than cut to a byte: host 256 would otherwise read as host 0.
    if (parts[0] > 255 || parts[2] > 255 || parts[3] > 255)
        return false;
    *hostAdapter = static_cast<uint8_t>(parts[0]);
    *target = static_cast<uint8_t>(parts[2]);
    *lun = static_cast<uint8_t>(parts[3]);
    return true;
}

namespace os {

std::vector<TScanCandidate> ScanCandidates() {
    std::vector<TScanCandidate> candidates;
    for (const std::string &name : OrderedSrNames(ListDir(BlockClassDir)))
        candidates.push_back({'?', "/dev/" + name});
    return candidates;
}

bool Open(const char *path, bool readWrite, TDeviceHandle *handle, int *osError, bool exclusive) {
    // Non-blocking, so that a drive with an open tray or no disc opens too. O_EXCL on a block
    // device fails with EBUSY while the system has it mounted.
    const int mode =
        (readWrite ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC | (exclusive ? O_EXCL : 0);
    const int fd = ::open(path, mode);
    *handle = fd;
    // errno is taken right after the open, before another call can change it.
    if (osError)
        *osError = fd < 0 ? errno : 0;
    return fd >= 0;
}

bool IsBusyError(int osError) { return osError == EBUSY; }

void Send(TDeviceHandle handle, TTransportCall &call) {
    TSgRequest request;
    SgBuildRequest(call, request);
    // The ioctl returns once the command has ended, so the request can live on the stack. errno
    // means something only when the result is negative; otherwise 0 is passed on.
    const int result = ::ioctl(static_cast<int>(handle), SG_IO, &request.Header);
    SgCompleteCall(request, result, result < 0 ? errno : 0, call);
}

bool Close(TDeviceHandle handle) { return handle >= 0 && ::close(static_cast<int>(handle)) == 0; }

bool QueryAddress(const char *path, TDeviceHandle handle, uint8_t *hostAdapter, uint8_t *target,
                  uint8_t *lun) {
    std::string name;
    return DeviceLinkName(SysfsDirOf(path, handle), &name) &&
           ParseScsiAddress(name, hostAdapter, target, lun);
}

std::string ErrorText(int osError) {
    std::string text = std::generic_category().message(osError);
    // The cast matters: tolower is undefined for a negative char.
    if (!text.empty())
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

} // namespace os
