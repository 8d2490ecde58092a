#pragma once

#include <windows.h>

// What a key does in the updater window, which has neither a default nor a cancel button.
enum class DialogKeyAction {
    PassOn,  // not ours: the control or the system handles it (Space, Alt+F4, ...)
    Ignore,  // Escape, Enter with a modifier, Ctrl+Tab, Alt with a focus key
    FocusNext,
    FocusPrevious,
    ClickFocused,  // Enter alone
};

DialogKeyAction ActionForKey(UINT virtualKey, bool shift, bool ctrl, bool alt);
