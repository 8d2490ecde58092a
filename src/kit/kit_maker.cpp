// The kit maker: the program carrying its update files, made from the program as built and the files; a kit's
// table printed, and a kit checked as the program checks it, so that a publisher can check what it ships.
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "kit/console_text.h"
#include "kit/file_bytes.h"
#include "kit/kit_appendix.h"
#include "kit/kit_check.h"
#include "kit/kit_maker_error.h"
#include "kit/kit_table.h"
#include "update/kit_format.h"
#include "update/kit_reader.h"

namespace {

constexpr char kUsage[] =
    "usage: kit-maker make PROGRAM FOLDER OUT   writes OUT: PROGRAM, as built, carrying FOLDER's SCR.ifx and MSG.dat\n"
    "       kit-maker table KIT                 prints per carried file: name, offset in KIT, stored size,\n"
    "                                           installed size, method (0 as it is, 93 Zstandard),\n"
    "                                           SHA-256 of the installed bytes\n"
    "       kit-maker check KIT [FOLDER]        checks KIT as the program does before it changes anything, each\n"
    "                                           file decoded and hashed, and the same as FOLDER's if given";
constexpr int kFailed = 1;
constexpr int kMisused = 2;

void Make(const std::filesystem::path& programPath, const std::filesystem::path& folder,
          const std::filesystem::path& out) {
    const std::string program = ReadFileBytes(programPath);
    const std::string name = Utf8(programPath);
    const std::optional<ProgramExtent> extent = ProgramExtentOf(ReaderOf(program));
    if (!extent) throw KitMakerError(name + " is not a Windows program");
    if (extent->signedFile)
        throw KitMakerError(name + " is signed: make the kit from the program as built, then sign the kit");
    if (extent->imageEnd > program.size()) throw KitMakerError(name + " is cut short");
    if (extent->imageEnd != program.size())
        throw KitMakerError(name +
                            " already carries something after its image: make the kit from the program as built");
    std::vector<KitFile> files;
    for (const char* file : kKitFileNames) files.push_back({file, ReadFileBytes(folder / file)});
    WriteFileBytes(out, {program, KitAppendix(files)});
}

void PrintTable(const std::filesystem::path& kit) {
    for (const CarriedFile& file : KitFilesOf(ReadFileBytes(kit), Utf8(kit))) WriteLine(stdout, TableLine(file));
}

void Check(const std::filesystem::path& kit, const std::optional<std::filesystem::path>& folder) {
    for (const std::string& line : CheckKit(ReadFileBytes(kit), Utf8(kit), folder)) WriteLine(stdout, line);
}

// Every failure, of the maker's own or of the library's, ends with its text and kFailed.
int Failed(const char* text) noexcept {
    try {
        WriteLine(stderr, std::string("kit-maker: ") + text);
    } catch (...) {  // the status still tells
    }
    return kFailed;
}

template <typename Argument>
int Run(Argument* first, Argument* last) noexcept {
    try {
        const std::vector<std::filesystem::path> arguments(first, last);
        if (arguments.size() == 4 && arguments[0] == "make") {
            Make(arguments[1], arguments[2], arguments[3]);
        } else if (arguments.size() == 2 && arguments[0] == "table") {
            PrintTable(arguments[1]);
        } else if ((arguments.size() == 2 || arguments.size() == 3) && arguments[0] == "check") {
            Check(arguments[1], arguments.size() == 3 ? std::optional(arguments[2]) : std::nullopt);
        } else {
            WriteLine(stderr, kUsage);
            return kMisused;
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return Failed("out of memory");
    } catch (const std::exception& error) {
        return Failed(error.what());
    } catch (...) {
        return Failed("unexpected error");
    }
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {  // the arguments as Windows holds them, whatever the code page
#else
int main(int argc, char** argv) {
#endif
    return Run(argv + 1, argv + argc);
}
