#include "window/message_dialog.h"

#include <algorithm>

#include "common/handles.h"
#include "window/font_measure.h"
#include "window/screen_density.h"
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

// What the dialog shows, and its message font at the density it is laid out for.
struct DialogContent {
    const std::wstring& caption;
    const std::wstring& text;
    HWND owner;
    UniqueGdiObject font;
    HWND label = nullptr;  // not owned: the dialog destroys its controls with itself
    HWND ok = nullptr;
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

// The client width under a caption bar that shows caption whole: the text in the caption font with room either
// side of it (Windows starts the text past a small edge and stops it short of the close box), and the close box.
int CaptionClientWidth(const std::wstring& caption, UINT density) {
    const NONCLIENTMETRICSW metrics = NonClientMetricsAt(density);
    const UniqueGdiObject font(CreateFontIndirectW(&metrics.lfCaptionFont));
    const int textWithRoom = MeasuredWith(nullptr, font.get(), [&caption](HDC dc) {
        SIZE text{};
        TEXTMETRICW fontMetrics{};
        GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &text);
        GetTextMetricsW(dc, &fontMetrics);
        return text.cx + 2 * fontMetrics.tmAveCharWidth;
    });
    return textWithRoom + SystemMetricAt(SM_CXSIZE, density);
}

// Sizes and places the text and OK for density, and returns the dialog's outer size.
SIZE LayOut(HWND dialog, DialogContent& content, UINT density) {
    NONCLIENTMETRICSW metrics = NonClientMetricsAt(density);
    UniqueGdiObject font(CreateFontIndirectW(&metrics.lfMessageFont));
    const RECT screen = ScreenOf(content.owner);
    RECT textRect = {0, 0, (screen.right - screen.left) / 2, 0};
    const DialogUnits units = MeasuredWith(dialog, font.get(), [&](HDC dc) {
        const DialogUnits measured = MeasureDialogUnits(dc);
        DrawTextW(dc, content.text.c_str(), -1, &textRect, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        return measured;
    });

    const int marginX = MulDiv(kMarginDu, units.x, 4);
    const int marginY = MulDiv(kMarginDu, units.y, 8);
    const int gap = MulDiv(kTextToButtonDu, units.y, 8);
    const SIZE button = {MulDiv(kButtonWidthDu, units.x, 4), MulDiv(kButtonHeightDu, units.y, 8)};
    const int clientForCaption = CaptionClientWidth(content.caption, density);
    const SIZE client = {std::max<LONG>({textRect.right + 2 * marginX, button.cx + 2 * marginX, clientForCaption}),
                         marginY + textRect.bottom + gap + button.cy + marginY};

    // The controls take the new font before the old one is deleted.
    for (const HWND control : {content.label, content.ok}) {
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), TRUE);
    }
    content.font = std::move(font);
    SetWindowPos(content.label, nullptr, marginX, marginY, textRect.right, textRect.bottom,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(content.ok, nullptr, (client.cx - button.cx) / 2, marginY + textRect.bottom + gap, button.cx,
                 button.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    return FrameSize(client, kDialogStyle, WS_EX_DLGMODALFRAME, density);
}

void CreateControls(HWND dialog, DialogContent& content) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    content.label = CreateWindowExW(0, L"STATIC", content.text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX,
                                    0, 0, 0, 0, dialog, nullptr, instance, nullptr);
    content.ok =
        CreateWindowExW(0, L"BUTTON", kOkButtonText, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 0, 0, 0,
                        dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDOK)), instance, nullptr);
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        auto& content = *reinterpret_cast<DialogContent*>(lParam);
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        SetWindowTextW(dialog, content.caption.c_str());
        LayOutDialogOurselves(dialog);
        CreateControls(dialog, content);
        const SIZE size = LayOut(dialog, content, DensityOf(dialog));
        const POINT origin = CentredIn(ScreenOf(content.owner), size);
        SetWindowPos(dialog, nullptr, origin.x, origin.y, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
        SetFocus(content.ok);
        return FALSE;  // the focus is set: on OK
    }
    case WM_GETDPISCALEDSIZE:
    case WM_DPICHANGED: {
        // Laid out at the new density at once, so that Windows suggests the size it then has.
        auto& content = *reinterpret_cast<DialogContent*>(GetWindowLongPtrW(dialog, DWLP_USER));
        const auto layOut = [&](UINT density) { return LayOut(dialog, content, density); };
        FollowDensityChange(dialog, message, wParam, lParam, layOut, layOut);
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT, message == WM_GETDPISCALEDSIZE);
        return TRUE;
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
    DialogContent content{caption, text, owner, UniqueGdiObject()};
    EmptyDialogTemplate dialogTemplate{};
    dialogTemplate.header.style = kDialogStyle;
    DialogBoxIndirectParamW(GetModuleHandleW(nullptr), &dialogTemplate.header, owner, DialogProc,
                            reinterpret_cast<LPARAM>(&content));
}
