#include "window/help_box.h"

#include <windows.h>

#include "program/code_in_text.h"
#include "program/exit_code.h"
#include "window/texts.h"

static_assert(ListsCode(kHelpText, kExitInstalled) && ListsCode(kHelpText, kExitUpdateFileMissing) &&
              ListsCode(kHelpText, kExitNotInstalled) && ListsCode(kHelpText, kExitPathUnusable) &&
              ListsCode(kHelpText, kExitBusy) && ListsCode(kHelpText, kExitDamaged) &&
              ListsCode(kHelpText, kExitOtherVersion) && ListsCode(kHelpText, kExitNotUndone) &&
              ListsCode(kHelpText, kExitInvalidCommandLine));

void ShowHelpBox(const std::wstring& title) {
    MessageBoxW(nullptr, kHelpText, title.c_str(), MB_OK | MB_ICONINFORMATION);
}
