#include "program/command_line.h"

#include <windows.h>

#include <shellapi.h>

#include <memory>
#include <optional>

namespace {

struct LocalArray {
    void operator()(wchar_t** array) const { LocalFree(array); }
};

bool SameSwitch(const std::wstring& given, const wchar_t* name) {
    return CompareStringOrdinal(given.c_str(), static_cast<int>(given.size()), name, -1, TRUE) == CSTR_EQUAL;
}

}  // namespace

std::vector<std::wstring> ArgumentsOf(const wchar_t* commandLine) {
    int count = 0;
    const std::unique_ptr<wchar_t*, LocalArray> split(CommandLineToArgvW(commandLine, &count));
    if (!split) return {};
    return std::vector<std::wstring>(split.get() + std::min(count, 1), split.get() + count);
}

CommandLine ParseCommandLine(std::span<const std::wstring> arguments) {
    CommandLine parsed;
    for (const std::wstring& argument : arguments) {
        const bool isSwitch = !argument.empty() && (argument[0] == L'/' || argument[0] == L'-');
        const size_t equals = argument.find(L'=');
        const std::wstring name = isSwitch ? argument.substr(1, equals == std::wstring::npos ? equals : equals - 1) : L"";
        const std::optional<std::wstring> value =
            equals == std::wstring::npos ? std::nullopt : std::optional(argument.substr(equals + 1));
        if (SameSwitch(name, L"silent") && !value) {
            parsed.silent = true;
        } else if (SameSwitch(name, L"?") && !value) {
            parsed.help = true;
        } else if (SameSwitch(name, L"source") && value && !value->empty()) {
            parsed.sourceFolder = *value;
        } else if (SameSwitch(name, L"log") && value && !value->empty()) {
            parsed.logFile = *value;
        } else if (parsed.invalidArgument.empty()) {
            parsed.invalidArgument = argument;
        }
    }
    return parsed;
}
