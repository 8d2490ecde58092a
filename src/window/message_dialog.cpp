#include "window/message_dialog.h"

#include <algorithm>

#include "common/handles.h"
#include "window/screen_position.h"
#include "window/texts.h"

namespace {

// Spacing in dialog units, a quarter of the font's average character width across and an eighth of its height down.
constexpr int kMarginDu = 8;
constexpr int kTextToButtonDu = 10;
constexpr int kButtonWidthDu = 50;
constexpr int kButtonHeightDu = 14;
constexpr DWORD kDialogStyle = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr wchar_t kAlphabet[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

struct DialogContent {
    const std::wstring& caption;
    const std::wstring& text;
    HWND owner;
    HFONT font;
};

// An empty dialog; its controls and size come from WM_INITDIALOG. The four WORDs after the header are
// the empty menu, class and title, and the padding that keeps the template DWORD-sized.
struct alignas(DWORD) EmptyDialogTemplate {
    DLGTEMPLATE header;
    WORD menu, windowClass, title, padding;
};

struct DialogUnits {
    int x;
    int y;
};

// The average character width of the alphabet, rounded, and the character height, as Windows measures dialog units.
DialogUnits MeasureDialogUnits(HDC dc) {
    SIZE alphabet{};
    GetTextExtentPoint32W(dc, kAlphabet, static_cast<int>(std::size(kAlphabet) - 1), &alphabet);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    return {(alphabet.cx / 26 + 1) / 2, metrics.tmHeight};
}

void LayOut(HWND dialog, const DialogContent& content) {
    const RECT screen = ScreenOf(content.owner);
    RECT textRect = {0, 0, (screen.right - screen.left) / 2, 0};
    DialogUnits units{};
    {
        const WindowDC dc(dialog);
        const SelectedObject font(dc.get(), content.font);
        units = MeasureDialogUnits(dc.get());
        DrawTextW(dc.get(), content.text.c_str(), -1, &textRect, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    }

    const int marginX = MulDiv(kMarginDu, units.x, 4);
    const int marginY = MulDiv(kMarginDu, units.y, 8);
    const int gap = MulDiv(kTextToButtonDu, units.y, 8);
    const SIZE button = {MulDiv(kButtonWidthDu, units.x, 4), MulDiv(kButtonHeightDu, units.y, 8)};
    const SIZE client = {std::max(textRect.right, button.cx) + 2 * marginX, marginY + textRect.bottom + gap + button.cy + marginY};

    const HINSTANCE instance = GetModuleHandleW(nullptr);
    const HWND label = CreateWindowExW(0, L"STATIC", content.text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX,
                                       marginX, marginY, textRect.right, textRect.bottom, dialog, nullptr, instance, nullptr);
    const HWND ok = CreateWindowExW(0, L"BUTTON", kOkButtonText, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                                    (client.cx - button.cx) / 2, marginY + textRect.bottom + gap, button.cx, button.cy, dialog,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDOK)), instance, nullptr);
    SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(content.font), FALSE);
    SendMessageW(ok, WM_SETFONT, reinterpret_cast<WPARAM>(content.font), FALSE);

    RECT frame = {0, 0, client.cx, client.cy};
    AdjustWindowRectEx(&frame, kDialogStyle, FALSE, WS_EX_DLGMODALFRAME);
    const SIZE size = {frame.right - frame.left, frame.bottom - frame.top};
    const POINT origin = CentredIn(screen, size);
    SetWindowPos(dialog, nullptr, origin.x, origin.y, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    SetFocus(ok);
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        const auto& content = *reinterpret_cast<const DialogContent*>(lParam);
        SetWindowTextW(dialog, content.caption.c_str());
        LayOut(dialog, content);
        return FALSE;  // the focus is set: on OK
    }
    case WM_COMMAND:
        // OK, Enter, Space, Escape, the close box and Alt+F4 all arrive here as IDOK or IDCANCEL.
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

}  // namespace

void ShowMessageDialog(HWND owner, const std::wstring& caption, const std::wstring& text) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
    const UniqueGdiObject font(CreateFontIndirectW(&metrics.lfMessageFont));

    const DialogContent content{caption, text, owner, static_cast<HFONT>(font.get())};
    EmptyDialogTemplate dialogTemplate{};
    dialogTemplate.header.style = kDialogStyle;
    DialogBoxIndirectParamW(GetModuleHandleW(nullptr), &dialogTemplate.header, owner, DialogProc,
                            reinterpret_cast<LPARAM>(&content));
}
