// A file-size limit (ulimit -f) on the window's process: a write past it fails with EFBIG,
// which the job reports, instead of raising SIGXFSZ, which would end the window mid-burn.
#pragma once

void IgnoreFileSizeSignal();
