// The Linux SG_IO transport as two pure steps: a transport call becomes an sg_io_hdr_t,
// and the answered header (with the ioctl's own result) becomes the call's outcome.
#pragma once
#include "wire/transport_call.h"

#include <scsi/sg.h>

struct TSgRequest {
    sg_io_hdr_t Header;
    unsigned char Sense[32];
};

// Points the header at the call's CDB and data and at the request's own sense area.
void SgBuildRequest(const TTransportCall &call, TSgRequest &request);

// ioctlResult is what ioctl(SG_IO) returned and ioctlErrno its errno when it returned -1.
void SgCompleteCall(const TSgRequest &request, int ioctlResult, int ioctlErrno,
                    TTransportCall &call);

// sg_io_hdr_t::timeout is in milliseconds; TimeoutSeconds may exceed what it holds.
unsigned int SgTimeoutMs(uint32_t seconds);
