#pragma once

#include <windows.h>

#include <initializer_list>

// Windows whose messages go to the object that made them: that object passes itself as the last argument of
// CreateWindowExW, and from WM_NCCREATE on each message reaches its HandleMessage(window, message, wParam,
// lParam); the few before it get the default handling.
template <typename Owner>
LRESULT CALLBACK OwnedWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
    }
    auto* owner = reinterpret_cast<Owner*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    return owner ? owner->HandleMessage(window, message, wParam, lParam)
                 : DefWindowProcW(window, message, wParam, lParam);
}

// Registers the class name for windows of Owner, with the arrow cursor, icon (may be null) and background
// (may be null: the window paints its own).
template <typename Owner>
void RegisterOwnedWindowClass(HINSTANCE instance, const wchar_t* name, HICON icon, HBRUSH background) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = OwnedWindowProc<Owner>;
    windowClass.hInstance = instance;
    windowClass.hIcon = icon;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = background;
    windowClass.lpszClassName = name;
    RegisterClassExW(&windowClass);
}

// Takes commands out of window's system menu, which the window owns.
inline void RemoveSystemMenuCommands(HWND window, std::initializer_list<UINT> commands) {
    const HMENU menu = GetSystemMenu(window, FALSE);
    for (const UINT command : commands) DeleteMenu(menu, command, MF_BYCOMMAND);
}
