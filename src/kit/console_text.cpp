/*
 * Puts UTF-8 text on a stream and tells whether that stream is a console. Both the ended line and
 * the rewritten one go through a single write, which on Windows asks at each call whether the
 * stream is a console and picks UTF-16 or plain bytes by the answer.
 */
#include "kit/console_text.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
// The console stream writes to, if it writes to one.
HANDLE ConsoleOf(std::FILE* stream) {
    const HANDLE console = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    return GetConsoleMode(console, &mode) ? console : nullptr;
}
#endif

// Writes UTF-8 text as it is: on a Windows console as UTF-16.
void Write(std::FILE* stream, const std::string& text) {
#ifdef _WIN32
    if (const HANDLE console = ConsoleOf(stream)) {
        // WriteConsoleW goes past stdio's buffer, so what is still buffered must go out first or
        // it would appear after this text.
        std::fflush(stream);
        const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
        std::wstring wide(length, L'\0');
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
        DWORD written = 0;
        WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
#endif
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

}  // namespace

std::string Utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

bool IsConsole(std::FILE* stream) {
#ifdef _WIN32
    return ConsoleOf(stream) != nullptr;
#else
    return isatty(fileno(stream)) == 1;
#endif
}

void WriteLine(std::FILE* stream, std::string_view text) { Write(stream, std::string(text) + "\n"); }

void RewriteLine(std::FILE* stream, std::string_view text) {
    // The carriage return goes back to the line's start and erases nothing, so the new text has to
    // cover the old.
    std::string line(1, '\r');
    Write(stream, line.append(text));
}
