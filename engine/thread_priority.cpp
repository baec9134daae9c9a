// Lowering the calling thread's priority one step, per platform.
#include "thread_priority.h"

#ifdef _WIN32
#include <windows.h>
void LowerThreadPriority() { SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL); }
#else
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
// Linux keeps a nice value per thread; one step up is one step below its siblings.
void LowerThreadPriority() {
    setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), getpriority(PRIO_PROCESS, 0) + 1);
}
#endif
