#include "window/application.h"

#include <vector>

#include "window/Unit1.h"
#include "window/message_boxes.h"

namespace {

constexpr wchar_t kWindowClass[] = L"TApplication";
constexpr DWORD kWindowStyle = WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX;

BOOL CALLBACK CollectEnabledWindow(HWND window, LPARAM found) {
    if (IsWindowVisible(window) && IsWindowEnabled(window))
        reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
    return TRUE;
}

}  // namespace

TApplication::TApplication(HINSTANCE instance, const UpdateLog& log) : instance_(instance), log_(log) {
    RegisterOwnedWindowClass<TApplication>(instance, kWindowClass, LoadIconW(instance, L"MAINICON"), nullptr);

    // Of no size, in the middle of the screen: only its taskbar button is ever seen.
    window_ = CreateWindowExW(0, kWindowClass, L"", kWindowStyle, GetSystemMetrics(SM_CXSCREEN) / 2,
                              GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0, nullptr, nullptr, instance, this);
    // The taskbar button's menu: Restore, Minimize and Close.
    RemoveSystemMenuCommands(window_, {SC_MAXIMIZE, SC_SIZE, SC_MOVE});
}

TApplication::~TApplication() {
    if (IsWindow(window_)) DestroyWindow(window_);
}

void TApplication::SetTitle(const std::wstring& title) {
    title_ = title;
    SetWindowTextW(window_, title_.c_str());
}

void TApplication::ReportFailure(std::exception_ptr error) {
    const Failure failure = FailureOf(error);
    log_.Failed(failure);
    ShowException(failure.message);
}

void TApplication::ShowException(const std::wstring& message) {
    const HWND active = GetActiveWindow();
    std::vector<HWND> disabled;
    EnumThreadWindows(GetCurrentThreadId(), CollectEnabledWindow, reinterpret_cast<LPARAM>(&disabled));
    std::erase(disabled, window_);
    for (const HWND window : disabled) EnableWindow(window, FALSE);

    ShowErrorBox(window_, title_, message);

    for (const HWND window : disabled) EnableWindow(window, TRUE);
    if (active && IsWindow(active)) SetActiveWindow(active);
}

int TApplication::Run(TForm1& mainForm, int showCommand) {
    mainForm_ = &mainForm;
    if (showCommand == SW_SHOWMINNOACTIVE) {
        // Only the taskbar button; the form is shown when the program is restored.
        ShowWindow(window_, SW_SHOWMINNOACTIVE);
    } else {
        SetWindowPos(window_, nullptr, 0, 0, 0, 0,
                     SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        mainForm.Show(showCommand == SW_SHOWMAXIMIZED ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    }

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (mainForm.HandleDialogKey(message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    mainForm_ = nullptr;
    return 0;
}

LRESULT TApplication::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0) {
        case SC_MINIMIZE:
            if (mainForm_) mainForm_->Hide();
            break;
        case SC_RESTORE:
            if (mainForm_ && IsIconic(window)) {
                DefWindowProcW(window, message, wParam, lParam);
                mainForm_->Show(SW_SHOWNORMAL);
                return 0;
            }
            break;
        }
        break;
    case WM_CLOSE:
        if (mainForm_) mainForm_->Close();
        return 0;
    case WM_ACTIVATE:
        // Clicking the taskbar button activates this window: hand the activation on to the form.
        if (LOWORD(wParam) != WA_INACTIVE && mainForm_ && IsWindowVisible(mainForm_->Handle()) &&
            IsWindowEnabled(mainForm_->Handle())) {
            SetActiveWindow(mainForm_->Handle());
            return 0;
        }
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
