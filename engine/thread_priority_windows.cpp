// Lowering the calling thread's priority one step on Windows.
#include "thread_priority.h"

#include <windows.h>

void LowerThreadPriority() { SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL); }
