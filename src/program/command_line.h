#pragma once

#include <span>
#include <string>
#include <vector>

// What the command line asks for. Without arguments: the window, and the update files the program carries, or
// where it carries none, those of the current directory.
struct CommandLine {
    bool silent = false;           // no window, dialog or message box: the outcome is the exit code
    bool help = false;             // the switches and exit codes, in a message box
    bool verify = false;           // compare the installed files with those the program carries; no window
    std::wstring sourceFolder;     // where the update files are; empty: as without arguments
    std::wstring logFile;          // where the steps are appended; empty: no log
    std::wstring invalidArgument;  // the first argument it does not know, or a switch without its value
};

// The arguments after the program's name, split as CommandLineToArgvW splits them.
std::vector<std::wstring> ArgumentsOf(const wchar_t* commandLine);

// Whether anything follows the program's name.
bool HasArguments(const wchar_t* commandLine);

// Switches start with "/" or "-", are matched without regard to case and take a value after "=".
CommandLine ParseCommandLine(std::span<const std::wstring> arguments);
