#include "program/exit_code.h"

#include <new>

#include "common/system_text.h"
#include "program/texts.h"

namespace {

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

Failure FailureOf(const AppError& error) { return {error.ExitCode(), error.Message()}; }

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
