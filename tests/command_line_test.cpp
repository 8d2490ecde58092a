#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program/command_line.h"

namespace {

struct CommandLineCase {
    const char* name;
    const wchar_t* commandLine;  // as Windows hands it to the program
    bool silent;
    bool help;
    std::wstring sourceFolder;
    std::wstring logFile;
    std::wstring invalidArgument;
};

void PrintTo(const CommandLineCase& c, std::ostream* out) { *out << c.name; }

const CommandLineCase kCommandLines[] = {
    {"None", L"update.exe", false, false, L"", L"", L""},
    {"OnlyBlanksAfterAQuotedName", L"\"C:\\Program Files\\update.exe\"  \t", false, false, L"", L"", L""},
    {"QuotedNameRightBeforeASwitch", L"\"C:\\Program Files\\update.exe\"/silent", true, false, L"", L"", L""},
    {"Silent", L"update.exe /silent", true, false, L"", L"", L""},
    {"AnyCaseEitherPrefix", L"update.exe -SiLeNt", true, false, L"", L"", L""},
    {"Help", L"update.exe /?", false, true, L"", L"", L""},
    {"QuotedValuesWithSpaces", LR"("C:\Program Files\update.exe" "/source=D:\更新 ファイル" /LOG="C:\logs\a b.log")",
     false, false, LR"(D:\更新 ファイル)", LR"(C:\logs\a b.log)", L""},
    {"ValueKeepsItsEquals", L"update.exe /log=C:\\a=b.log", false, false, L"", L"C:\\a=b.log", L""},
    {"UnknownSwitch", L"update.exe /silent /quiet /verysilent", true, false, L"", L"", L"/quiet"},
    {"SwitchWithoutItsValue", L"update.exe /source", false, false, L"", L"", L"/source"},
    {"EmptyValue", L"update.exe /log=", false, false, L"", L"", L"/log="},
    {"ValueWhereNoneIsTaken", L"update.exe /silent=yes", false, false, L"", L"", L"/silent=yes"},
    {"PlainWord", L"update.exe launcher-token", false, false, L"", L"", L"launcher-token"},
};

class CommandLineParsing : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineParsing, ReadsTheSwitches) {
    const CommandLineCase& c = GetParam();
    const std::vector<std::wstring> arguments = ArgumentsOf(c.commandLine);

    const CommandLine parsed = ParseCommandLine(arguments);

    EXPECT_EQ(parsed.silent, c.silent);
    EXPECT_EQ(parsed.help, c.help);
    EXPECT_EQ(parsed.sourceFolder, c.sourceFolder);
    EXPECT_EQ(parsed.logFile, c.logFile);
    EXPECT_EQ(parsed.invalidArgument, c.invalidArgument);
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandLineParsing, testing::ValuesIn(kCommandLines),
                         [](const testing::TestParamInfo<CommandLineCase>& info) { return info.param.name; });

}  // namespace
