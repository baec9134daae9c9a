// The part of the interrupt handling that differs per system: routing the system's event
// (a signal, a console control event) to OnInterrupt, and writing from the handler.
#pragma once
#include <string_view>

// What a press does; called from the signal handler or the console control thread.
void OnInterrupt();

// Routes Ctrl-C (and the system's other requests to end) to OnInterrupt, and back.
void InstallInterruptHandler();
void RemoveInterruptHandler();
// Writes to stderr in a way a signal handler may.
void WriteFromHandler(std::string_view text);
