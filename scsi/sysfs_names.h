// Pure helpers of the Linux backend over sysfs names, kept apart so that tests can reach them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The "srN" names among names, ordered by N as a number (sr2 before sr10); others dropped.
std::vector<std::string> OrderedSrNames(const std::vector<std::string> &names);

// "H:C:T:L", the name of a SCSI device in sysfs. False unless all four are numbers and the
// host, target and lun each fit a byte.
bool ParseScsiAddress(const std::string &name, uint8_t *hostAdapter, uint8_t *target, uint8_t *lun);
