// The virtual recorder as a transport backend: the entry points that the transport
// dispatcher calls for a device path "virtual:MEDIUM:FILE". Only the dispatcher includes this.
#pragma once
#include "wire/transport_call.h"

#include <string>

constexpr const char *VirtualPathPrefix = "virtual:";

bool VirtualOpen(const char *spec, TDeviceHandle *handle, int *osError);
void VirtualSend(TDeviceHandle handle, TTransportCall &call);
bool VirtualClose(TDeviceHandle handle);
// The spec of the scan's own recorder (vdrive::DefaultSpec).
std::string VirtualDefaultSpec();
// False with a one-line reason when the spec is malformed (*malformed) or names a recorder
// that cannot be attached.
bool VirtualCheckSpec(const std::string &spec, std::string *reason, bool *malformed);
