#include "program/exit_code.h"

#include <new>

#include "common/system_message.h"
#include "program/texts.h"
#include "update/update_errors.h"

namespace {

DWORD ExitCodeFor(const AppError& error) {
    if (dynamic_cast<const ERegistryException*>(&error)) return kExitPathUnusable;
    if (dynamic_cast<const ENotInstalled*>(&error)) return kExitNotInstalled;
    if (dynamic_cast<const EInstallationBusy*>(&error)) return kExitBusy;
    if (dynamic_cast<const EUpdateDamaged*>(&error)) return kExitDamaged;
    if (dynamic_cast<const EPatchBaseMissing*>(&error)) return kExitOtherVersion;
    // Where the update folder cannot be read, the system's own reason says more than "missing".
    if (dynamic_cast<const EUpdateFileMissing*>(&error) && error.SystemCode() == ERROR_SUCCESS)
        return kExitUpdateFileMissing;
    return error.SystemCode() != ERROR_SUCCESS ? error.SystemCode() : kExitFailed;
}

// The C++ library's texts are in the ANSI code page.
std::wstring TextOf(const std::exception& error) {
    const char* text = error.what();
    const int size = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (size <= 1) return {};
    std::wstring wide(size, L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), size);
    wide.resize(size - 1);
    return wide;
}

}  // namespace

Failure FailureOf(const AppError& error) { return {ExitCodeFor(error), error.Message()}; }

Failure FailureOf(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const AppError& known) {
        return FailureOf(known);
    } catch (const std::bad_alloc&) {
        return {kExitOutOfMemory, std::wstring(kUpdateFailedMessage) + L"\n" + SystemErrorText(kExitOutOfMemory)};
    } catch (const std::exception& other) {
        return {kExitFailed, std::wstring(kUpdateFailedMessage) + L"\n" + TextOf(other)};
    } catch (...) {
        return {kExitFailed, kUpdateFailedMessage};
    }
}
