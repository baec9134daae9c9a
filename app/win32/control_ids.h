// The Win32 window's names that a program driving it from outside shares: the window class,
// the title, each control's id (a fixed base plus the control's place in the layout table)
// and the window message that hands the component's messages to the window's thread.
#pragma once
#include "app/form/form_view.h"

constexpr wchar_t FormWindowClass[] = L"PlivantoImageForm";
constexpr wchar_t FormWindowTitle[] = L"Plivanto";

constexpr int ControlIdBase = 1000;
constexpr int ControlIdOf(TControl control) { return ControlIdBase + int(control); }

// WM_APP + 1: the component has messages waiting.
constexpr unsigned FormMessagesPosted = 0x8000 + 1;
