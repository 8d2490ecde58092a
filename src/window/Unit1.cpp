#include "window/Unit1.h"

#include <array>

#include <commctrl.h>

#include "common/system_function.h"
#include "update/install_path.h"
#include "update/messages.h"
#include "window/application.h"
#include "window/dialog_keys.h"
#include "window/font_measure.h"
#include "window/message_dialog.h"
#include "window/screen_density.h"
#include "window/screen_position.h"
#include "window/texts.h"

namespace {

constexpr wchar_t kWindowClass[] = L"TForm1";
// A dialog frame: fixed size, a close box, no minimize or maximize box, no icon in the title bar.
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kWindowExStyle = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
constexpr DWORD kButtonStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_NOTIFY;

HFONT CreateFormFont(UINT density) {
    return CreateFontW(ScaledFontHeight(static_cast<int>(density)), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                       SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, kFontFace);
}

SIZE TextSize(HFONT font, const wchar_t* text) {
    return MeasuredWith(nullptr, font, [text](HDC dc) {
        SIZE size{};
        GetTextExtentPoint32W(dc, text, static_cast<int>(wcslen(text)), &size);
        return size;
    });
}

void Place(HWND control, const RECT& r) {
    SetWindowPos(control, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The window's font and layout on a screen of density: the layout is scaled by the height "0" has in that font.
struct FontAndLayout {
    UniqueGdiObject font;
    FormLayout layout;
};

FontAndLayout FontAndLayoutFor(UINT density) {
    UniqueGdiObject font(CreateFormFont(density));
    const FormLayout layout = ScaledFormLayout(TextSize(static_cast<HFONT>(font.get()), L"0").cy);
    return {std::move(font), layout};
}

}  // namespace

TForm1::TForm1(TApplication& application, const CommandLine& commandLine, const UpdateLog& log)
    : application_(application), commandLine_(commandLine), log_(log) {
    RegisterOwnedWindowClass<TForm1>(application.Instance(), kWindowClass, nullptr,
                                     reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));

    // Owned by the application's window, so the form has no taskbar button of its own. Laid out once it exists:
    // the density to lay it out for is that of the screen it is on.
    window_ = CreateWindowExW(kWindowExStyle, kWindowClass, application.Title().c_str(), kWindowStyle, 0, 0, 0, 0,
                              application.Handle(), nullptr, application.Instance(), this);
    // The system menu holds only Move and Close.
    RemoveSystemMenuCommands(window_, {SC_RESTORE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE});
    CreateControls();
    LayOut(DensityOf(window_));
    const SIZE size = WindowSize();
    const POINT origin = CentredIn(ScreenOf(nullptr), size);
    SetWindowPos(window_, nullptr, origin.x, origin.y, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    application_.Guard([this] { FormCreate(window_); });
}

TForm1::~TForm1() {
    if (IsWindow(window_)) DestroyWindow(window_);
}

void TForm1::CreateControls() {
    const HINSTANCE instance = application_.Instance();
    labelText_ = kLabelText;
    Label1 = CreateWindowExW(0, L"STATIC", labelText_, WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, 0, 0,
                             0, window_, nullptr, instance, nullptr);
    const auto button = [&](const wchar_t* text) {
        return CreateWindowExW(0, L"BUTTON", text, kButtonStyle | BS_PUSHBUTTON, 0, 0, 0, 0, window_, nullptr, instance,
                               nullptr);
    };
    Button1 = button(kUpdateButtonText);
    Button2 = button(kCancelButtonText);
    lastFocused_ = Button1;
}

void TForm1::LayOut(UINT density) {
    FontAndLayout made = FontAndLayoutFor(density);
    // The controls take the new font before the old one is deleted.
    for (const HWND control : {Label1, Button1, Button2}) {
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(made.font.get()), TRUE);
    }
    font_ = std::move(made.font);
    layout_ = made.layout;
    density_ = density;
    SetLabelText(labelText_);
    Place(Button1, layout_.updateButton);
    Place(Button2, layout_.cancelButton);
    if (progressBar_) Place(progressBar_, layout_.progressBar);
}

SIZE TForm1::WindowSize() const { return FrameSize(layout_.client, kWindowStyle, kWindowExStyle, density_); }

void TForm1::Show(int showCommand) {
    if (showCommand != SW_SHOWMAXIMIZED) {
        const POINT origin = CentredIn(ScreenOf(nullptr), WindowSize());
        SetWindowPos(window_, nullptr, origin.x, origin.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The first ShowWindow of a program may be replaced by the show command it was started with;
    // the second call makes the state the one asked for here.
    ShowWindow(window_, showCommand);
    ShowWindow(window_, showCommand);
    SetForegroundWindow(window_);
}

void TForm1::Hide() { ShowWindow(window_, SW_HIDE); }

void TForm1::Close() { PostMessageW(window_, WM_CLOSE, 0, 0); }

bool TForm1::HandleDialogKey(const MSG& message) {
    // Keys with Alt held come as WM_SYSKEYDOWN: they go on to the system, which must see them to tell
    // Alt+key from a lone Alt that opens the system menu; none of them moves the focus or clicks.
    if (message.message != WM_KEYDOWN) return false;
    if (message.hwnd != window_ && GetParent(message.hwnd) != window_) return false;

    const bool alt = (HIWORD(message.lParam) & KF_ALTDOWN) != 0;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    switch (ActionForKey(static_cast<UINT>(message.wParam), shift, ctrl, alt)) {
    case DialogKeyAction::PassOn:
        return false;
    case DialogKeyAction::Ignore:
        return true;
    case DialogKeyAction::FocusNext:
        MoveFocus(+1);
        return true;
    case DialogKeyAction::FocusPrevious:
        MoveFocus(-1);
        return true;
    case DialogKeyAction::ClickFocused: {
        const HWND focused = GetFocus();
        if (focused == Button1 || focused == Button2) SendMessageW(focused, BM_CLICK, 0, 0);
        return true;
    }
    }
    return false;
}

void TForm1::MoveFocus(int step) {
    const std::array<HWND, 2> tabOrder = {Button1, Button2};
    const HWND focused = GetFocus();
    size_t index = 0;
    while (index < tabOrder.size() && tabOrder[index] != focused) ++index;
    if (index == tabOrder.size()) index = 0;
    // A greyed button is passed over, as in a dialog.
    const HWND next = tabOrder[(index + tabOrder.size() + step) % tabOrder.size()];
    if (IsWindowEnabled(next)) SetFocus(next);
}

void TForm1::MarkFocusedButton(HWND button) {
    lastFocused_ = button;
    for (const HWND each : {Button1, Button2}) {
        SendMessageW(each, BM_SETSTYLE, each == button ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
    }
}

std::wstring TForm1::GetInstPath() { return ::GetInstPath(); }

// The installation folder is read at start only so that a "Path" that cannot be read shows in the error box before
// the window does; the run looks it up again when it starts.
void TForm1::FormCreate(HWND) { GetInstPath(); }

void TForm1::Button1Click(HWND) {
    if (update_) return;  // one run at a time
    ShowUpdating();
    update_ = std::make_unique<BackgroundUpdate>(window_, commandLine_.sourceFolder, log_);
}

void TForm1::UpdateEnded() {
    const std::unique_ptr<BackgroundUpdate> ended = std::move(update_);
    ShowAtRest();
    try {
        ended->Finish();
    } catch (...) {
        // Stopped at the user's word, whatever it met on the way: the window closes without an error box.
        if (ended->StopRequested()) {
            log_.Failed(FailureOf(UpdateStopped()));
            Close();
            return;
        }
        application_.ReportFailure(std::current_exception());
        return;
    }
    log_.Succeeded();
    ShowMessageDialog(window_, application_.Title(), kUpdateFinishedText);
    Close();
}

void TForm1::Button2Click(HWND) {
    if (update_) {
        StopUpdate();
        return;
    }
    Close();
}

void TForm1::StopUpdate() { update_->RequestStop(); }

void TForm1::SetLabelText(const wchar_t* text) {
    labelText_ = text;
    const SIZE size = TextSize(static_cast<HFONT>(font_.get()), text);
    SetWindowTextW(Label1, text);
    const POINT origin = layout_.labelOrigin;
    Place(Label1, {origin.x, origin.y, origin.x + size.cx, origin.y + size.cy});
}

void TForm1::ShowUpdating() {
    SetLabelText(kUpdatingText);
    // Greyed while the run works. Its focus goes to the window itself, not to Cancel: a second Enter then
    // neither starts nor stops anything, and Tab still reaches Cancel.
    if (GetFocus() == Button1) SetFocus(window_);
    SendMessageW(Button1, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    EnableWindow(Button1, FALSE);
    // The progress bar's class comes with the common controls, which only the system folder may provide.
    static const HMODULE commonControls = SystemLibrary(L"comctl32.dll");
    if (commonControls) {
        const RECT& r = layout_.progressBar;
        progressBar_ =
            CreateWindowExW(0, L"msctls_progress32", nullptr, WS_CHILD | WS_VISIBLE, r.left, r.top, r.right - r.left,
                            r.bottom - r.top, window_, nullptr, application_.Instance(), nullptr);
        SendMessageW(progressBar_, PBM_SETRANGE32, 0, kUpdateProgressRange);
    }
    SetCursorOverWindow(IDC_WAIT);
}

// The cursor takes its shape when the mouse next moves; where it is over the window now, it changes at once.
void TForm1::SetCursorOverWindow(const wchar_t* cursorName) const {
    POINT cursor{};
    if (GetCursorPos(&cursor) && GetAncestor(WindowFromPoint(cursor), GA_ROOT) == window_) {
        SetCursor(LoadCursorW(nullptr, cursorName));
    }
}

void TForm1::ShowAtRest() {
    if (progressBar_) DestroyWindow(progressBar_);
    progressBar_ = nullptr;
    SetLabelText(kLabelText);
    EnableWindow(Button1, TRUE);
    lastFocused_ = Button1;
    if (GetActiveWindow() == window_) SetFocus(Button1);
    SetCursorOverWindow(IDC_ARROW);
}

HBRUSH TForm1::LabelColours(HDC dc) const {
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    return GetSysColorBrush(COLOR_BTNFACE);
}

void TForm1::CloseRequested() {
    if (update_) {
        StopUpdate();
        return;
    }
    DestroyWindow(window_);
}

bool TForm1::ShowWaitCursor() const {
    if (!update_) return false;
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    return true;
}

LRESULT TForm1::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Moved to a screen of another density: the font and the layout made anew, in the place Windows suggests.
    const auto sizeAt = [](UINT density) {
        return FrameSize(FontAndLayoutFor(density).layout.client, kWindowStyle, kWindowExStyle, density);
    };
    if (FollowDensityChange(window, message, wParam, lParam, sizeAt, [this](UINT density) { LayOut(density); })) {
        return message == WM_GETDPISCALEDSIZE;  // TRUE: the size is given; WM_DPICHANGED is answered with 0
    }
    switch (message) {
    case WM_COMMAND: {
        const auto sender = reinterpret_cast<HWND>(lParam);
        if (HIWORD(wParam) == BN_SETFOCUS && (sender == Button1 || sender == Button2)) MarkFocusedButton(sender);
        if (HIWORD(wParam) == BN_CLICKED && sender == Button1) application_.Guard([&] { Button1Click(sender); });
        if (HIWORD(wParam) == BN_CLICKED && sender == Button2) application_.Guard([&] { Button2Click(sender); });
        return 0;
    }
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE && IsWindowVisible(window_)) {
            SetFocus(IsWindowEnabled(lastFocused_) ? lastFocused_ : window_);
            return 0;
        }
        break;
    case WM_CTLCOLORSTATIC:
        return reinterpret_cast<LRESULT>(LabelColours(reinterpret_cast<HDC>(wParam)));
    case WM_CLOSE:
        CloseRequested();
        return 0;
    case WM_SETCURSOR:
        if (ShowWaitCursor()) return TRUE;
        break;
    case kUpdateProgressMessage:
        if (progressBar_) SendMessageW(progressBar_, PBM_SETPOS, wParam, 0);
        return 0;
    case kUpdateWaitingMessage:
        if (update_) SetLabelText(kWaitingText);
        return 0;
    case kUpdateEndedMessage:
        application_.Guard([this] { UpdateEnded(); });
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
