// Thread priority of the jobs' helper threads.
#pragma once

// One step below normal for the calling thread, where the platform allows it.
void LowerThreadPriority();
