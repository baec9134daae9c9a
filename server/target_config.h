// The kernel's SCSI target as configfs shows it: a user backstore of 2048-byte blocks per
// drive, a loopback port with its nexus and one LUN per drive, each of which the kernel then
// scans as a CD/DVD drive. Drives are numbered from 0, in the order they are served.
#pragma once
#include <string>

namespace serve {

// Root, configfs and the target modules: an empty string when all are there, else what is
// missing, in words for the user.
std::string MissingPrerequisite();

// One server at a time, as the configfs objects have fixed names: holds a lock that the
// process keeps until it ends (killed or not). False when another server holds it.
bool TakeServerLock(std::string *error);

// Creates the backstore of a drive and enables it; dev_config carries the disc file so that
// the UIO device can be recognised. False with a reason.
bool CreateBackstore(int index, const std::string &discFile, std::string *error);
// The /dev/uioN of a drive's backstore and the size of its mapping.
bool FindRing(int index, std::string *device, size_t *mapSize, std::string *error);
// The port, its nexus and LUNs 0 to drives - 1: the kernel scans each drive at once.
bool CreatePort(int drives, std::string *error);
// Removes the LUNs, the nexus and the port: the kernel lets the drives go.
bool RemovePort(std::string *error);
// Removes whatever of the above exists, in the reverse order; also what a crashed run left.
// False with the first step that failed.
bool RemoveAll(std::string *error);
// RemoveAll for what a killed server left, its pending commands failed first.
bool RemoveStale(std::string *error);

} // namespace serve
