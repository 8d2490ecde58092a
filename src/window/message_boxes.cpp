#include "window/message_boxes.h"

#include "common/app_error.h"
#include "common/system_text.h"
#include "program/code_in_text.h"
#include "window/texts.h"

static_assert(ListsCode(kHelpText, kExitInstalled) && ListsCode(kHelpText, kExitUpdateFileMissing) &&
              ListsCode(kHelpText, kExitNotInstalled) && ListsCode(kHelpText, kExitPathUnusable) &&
              ListsCode(kHelpText, kExitBusy) && ListsCode(kHelpText, kExitDamaged) &&
              ListsCode(kHelpText, kExitOtherVersion) && ListsCode(kHelpText, kExitNotUndone) &&
              ListsCode(kHelpText, kExitInvalidCommandLine));

void ShowErrorBox(HWND owner, const std::wstring& title, const std::wstring& message) {
    MessageBoxW(owner, WithClosingPeriod(message).c_str(), title.c_str(), MB_ICONERROR);
}

void ShowHelpBox(const std::wstring& title) {
    MessageBoxW(nullptr, kHelpText, title.c_str(), MB_OK | MB_ICONINFORMATION);
}
