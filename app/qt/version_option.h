// The window program's terminal options, answered before any window is made.
#pragma once

// True when the arguments ask for --version or --help: the answer is on stdout and the
// program ends without a window (a desktop without a display still answers).
bool AnsweredTerminalOption(int argc, char **argv);
