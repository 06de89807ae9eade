// SPDX-License-Identifier: GPL-3.0-or-later
// The real Windows headers, with the macros that would rename our own
// platform calls (CreateWindow, PostMessage, DrawText, ...) taken away:
// the Windows files of the platform layer, its Windows backend and the
// system voices call the A functions by their full names.
#pragma once

#include <windows.h>
#include <mmsystem.h>
#include <shellapi.h>

#undef CreateWindow
#undef CreateFont
#undef CreateEvent
#undef DrawText
#undef PostMessage
#undef SendMessage
#undef PeekMessage
#undef DispatchMessage
#undef DefWindowProc
#undef MessageBox
#undef LoadLibrary
#undef ShellExecute
#undef GetProfileString
#undef SetWindowText
#undef GetWindowText
#undef GetMessage
#undef RegisterClass
#undef GetObject
