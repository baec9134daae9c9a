// The virtual recorder as a transport backend: the entry points that the transport
// dispatcher calls for a device path "virtual:MEDIUM:FILE". Only the dispatcher includes this.
#pragma once
#include "wire/transport_call.h"

#include <string>

constexpr const char *VirtualPathPrefix = "virtual:";

// Exclusive: for a job that writes; refused (the platform's busy error) while another holds
// the disc for writing.
bool VirtualOpen(const char *address, TDeviceHandle *handle, int *osError, bool exclusive = false);
void VirtualSend(TDeviceHandle handle, TTransportCall &call);
bool VirtualClose(TDeviceHandle handle);
// The drive address of the scan's own recorder (vdrive::DefaultSpec).
std::string VirtualDefaultAddress();
// False with a one-line reason when the drive address is malformed (*malformed) or names a
// recorder that cannot be attached.
bool VirtualCheckAddress(const std::string &address, std::string *reason, bool *malformed);
