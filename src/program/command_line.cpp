#include "program/command_line.h"

#include <windows.h>

#include <shellapi.h>

#include <optional>

#include "common/handles.h"
#include "common/system_function.h"

namespace {

bool SameSwitch(const std::wstring& given, const wchar_t* name) {
    return CompareStringOrdinal(given.c_str(), static_cast<int>(given.size()), name, -1, TRUE) == CSTR_EQUAL;
}

}  // namespace

std::vector<std::wstring> ArgumentsOf(const wchar_t* commandLine) {
    if (!HasArguments(commandLine)) return {};
    // Most starts have no arguments: shell32, which splits them, is loaded only for those that do.
    const auto splitCommandLine = SystemFunction<decltype(CommandLineToArgvW)>(L"shell32.dll", "CommandLineToArgvW");
    if (!splitCommandLine) return {};
    int count = 0;
    const UniqueHLocal<wchar_t*> split(splitCommandLine(commandLine, &count));
    if (!split) return {};
    return std::vector<std::wstring>(split.get() + std::min(count, 1), split.get() + count);
}

bool HasArguments(const wchar_t* commandLine) {
    // The program's name ends at its closing quote when it starts with one, else at the first blank.
    const wchar_t* rest = commandLine;
    if (*rest == L'"') {
        ++rest;
        while (*rest && *rest != L'"') ++rest;
        if (*rest) ++rest;
    } else {
        while (*rest && *rest != L' ' && *rest != L'\t') ++rest;
    }
    while (*rest == L' ' || *rest == L'\t') ++rest;
    return *rest != L'\0';
}

CommandLine ParseCommandLine(std::span<const std::wstring> arguments) {
    CommandLine parsed;
    for (const std::wstring& argument : arguments) {
        const bool isSwitch = !argument.empty() && (argument[0] == L'/' || argument[0] == L'-');
        const size_t equals = argument.find(L'=');
        const std::wstring name =
            isSwitch ? argument.substr(1, equals == std::wstring::npos ? equals : equals - 1) : L"";
        const std::optional<std::wstring> value =
            equals == std::wstring::npos ? std::nullopt : std::optional(argument.substr(equals + 1));
        if (SameSwitch(name, L"silent") && !value) {
            parsed.silent = true;
        } else if (SameSwitch(name, L"verify") && !value) {
            parsed.verify = true;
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
