#pragma once

#include <string>

// The message as the error box shows it: with a closing "." unless it is empty or its last character,
// compared by its code-page-932 bytes, is "." or sorts below it.
std::wstring WithClosingPeriod(const std::wstring& message);
