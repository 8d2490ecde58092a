#include "program/update_log.h"

#include <cwchar>

#include "common/handles.h"
#include "common/system_text.h"
#include "program/code_in_text.h"
#include "program/exit_code.h"
#include "program/texts.h"
#include "update/held_folder.h"
#include "update/source_folder.h"
#include "version.h"

namespace {

std::wstring Timestamp() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    wchar_t text[32];
    swprintf(text, std::size(text), L"%04u-%02u-%02u %02u:%02u:%02u", now.wYear, now.wMonth, now.wDay, now.wHour,
             now.wMinute, now.wSecond);
    return text;
}

// One step, one line: the lines of a message are joined.
std::wstring OnOneLine(const std::wstring& text) {
    std::wstring line;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\r') continue;
        line += text[i] == L'\n' ? std::wstring(L" / ") : std::wstring(1, text[i]);
    }
    return line;
}

std::string Utf8(const std::wstring& text) {
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
    return bytes;
}

// Appends only to a plain file of one name, reached through its folder opened as the installation folder is (no
// link on its way that an administrator did not make): the program runs elevated, and a link planted at the log's
// name or on its way must not make it write into a file the name does not stand for.
UniqueFile OpenForAppending(const std::wstring& path) {
    const std::wstring full = FullFolderPath(path);
    const size_t nameStart = full.find_last_of(L"\\/") + 1;
    const HeldFolder folder(full.substr(0, nameStart));
    if (folder.Error() != ERROR_SUCCESS) return UniqueFile();
    DWORD error = ERROR_SUCCESS;
    UniqueFile file = folder.Open(std::wstring_view(full).substr(nameStart), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_OPEN_IF, FILE_NON_DIRECTORY_FILE, error);
    if (!file || !IsPlainFile(file.get())) return UniqueFile();
    return file;
}

}  // namespace

void UpdateLog::Write(const std::wstring& line) const {
    if (file_.empty()) return;
    const UniqueFile file = OpenForAppending(file_);
    if (!file) return;
    const std::string bytes = Utf8(Timestamp() + L" " + OnOneLine(line) + L"\r\n");
    DWORD written = 0;
    WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

void UpdateLog::Started(const std::wstring& commandLine) const {
    Write(kLogStarted + std::wstring(UPDATER_VERSION_WIDE_TEXT) + kLogCommandLine + commandLine);
}

void UpdateLog::RedirectionGuard(bool on) const { Write(on ? kLogRedirectionGuardOn : kLogRedirectionGuardOff); }

UpdateSteps UpdateLog::Steps() const {
    UpdateSteps steps;
    steps.interruptedRunRepaired = [this](bool undone) { Write(undone ? kLogRepairUndone : kLogRepairLeftovers); };
    steps.installationFolder = [this](const std::wstring& folder) { Write(kLogInstallationFolder + folder); };
    steps.sourceFolder = [this](const std::wstring& folder) { Write(kLogSourceFolder + folder); };
    steps.fileReplaced = [this](const std::wstring& name, uint64_t bytes) {
        Write(kLogReplaced + name + L" (" + std::to_wstring(bytes) + kLogBytes);
    };
    steps.alreadyInstalled = [this](const std::wstring& name) {
        Write(kLogAlreadyInstalled + name + kLogSameAsUpdate);
    };
    return steps;
}

static_assert(EndsWithCode(kLogSucceeded, kExitInstalled) && EndsWithCode(kLogSameAsCarried, kExitInstalled) &&
              EndsWithCode(kLogNotAsCarried, kExitNotAsCarried));

void UpdateLog::Succeeded() const { Write(kLogSucceeded); }

void UpdateLog::Verified(bool same) const { Write(same ? kLogSameAsCarried : kLogNotAsCarried); }

void UpdateLog::Failed(const Failure& failure) const {
    Write(kLogFailed + std::to_wstring(failure.exitCode) + L": " + WithClosingPeriod(failure.message));
}
