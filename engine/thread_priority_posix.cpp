// Lowering the calling thread's priority one step on Linux.
#include "thread_priority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

// Linux keeps a nice value per thread; one step up is one step below its siblings.
void LowerThreadPriority() {
    setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), getpriority(PRIO_PROCESS, 0) + 1);
}
