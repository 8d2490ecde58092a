#include "window/dialog_keys.h"

DialogKeyAction ActionForKey(UINT virtualKey, bool shift, bool ctrl, bool alt) {
    switch (virtualKey) {
    case VK_TAB:
        if (ctrl || alt) return DialogKeyAction::Ignore;
        return shift ? DialogKeyAction::FocusPrevious : DialogKeyAction::FocusNext;
    case VK_LEFT:
    case VK_UP:
        return alt ? DialogKeyAction::Ignore : DialogKeyAction::FocusPrevious;
    case VK_RIGHT:
    case VK_DOWN:
        return alt ? DialogKeyAction::Ignore : DialogKeyAction::FocusNext;
    case VK_RETURN:
        return shift || ctrl || alt ? DialogKeyAction::Ignore : DialogKeyAction::ClickFocused;
    case VK_ESCAPE:
        return DialogKeyAction::Ignore;
    default:
        return DialogKeyAction::PassOn;
    }
}
