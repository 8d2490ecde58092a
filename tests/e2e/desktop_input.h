#pragma once

#include <windows.h>

#include <string>

// Types keys on the X display that shows Wine's desktop, as a keyboard would: xdotool names, with
// modifiers joined by "+" ("Return", "shift+Tab", "alt+F4").
void PressKeys(const std::string& keys);

// Clicks the left mouse button at a point of the screen.
void ClickAt(POINT point);

// The middle of a top-level window's close box.
POINT CloseBoxOf(HWND window);

// Saves the whole screen as build\artifacts\name.bmp, once shown and its controls have painted themselves.
// Whether what a screenshot shows stands still (it is taken once it has settled) or moves, as a progress bar does
// (it is taken once painted).
enum class ScreenIs { kStill, kMoving };
void SaveScreenshot(const std::wstring& name, HWND shown, ScreenIs screen = ScreenIs::kStill);
