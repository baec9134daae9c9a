// The Win32 view: buttons that act without taking the focus, and a memo that the Tab key
// leaves as it leaves any other control.
#pragma once
#include <windows.h>

// A push button that clicks without taking the focus from the control that has it, as a
// speed button does.
void TakeNoFocus(HWND button);
// A multi-line edit that does not keep Tab and Enter for itself.
void LetTabLeave(HWND memo);
