// The kit maker: the program carrying its update files, made from the program as built and the files; a kit's
// table printed, and a kit checked as the program checks it, so that a publisher can check what it ships.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "format/kit_format.h"
#include "format/kit_reader.h"
#include "kit/console_text.h"
#include "kit/file_bytes.h"
#include "kit/kit_appendix.h"
#include "kit/kit_check.h"
#include "kit/kit_maker_error.h"
#include "kit/kit_table.h"

namespace {

constexpr char kUsage[] =
    "usage: kit-maker make [--threads=N] PROGRAM FOLDER OUT\n"
    "           writes OUT: PROGRAM, as built, carrying FOLDER's SCR.ifx and MSG.dat whole\n"
    "       kit-maker patch [--threads=N] PROGRAM FOLDER EARLIER... OUT\n"
    "           writes OUT: PROGRAM, as built, carrying FOLDER's files as patches from each EARLIER folder's,\n"
    "           which the program installs over any of those versions\n"
    "       kit-maker table KIT\n"
    "           prints per carried content: name, offset in KIT, stored size, installed size, method (0 as it is,\n"
    "           93 Zstandard, 193 a Zstandard patch), SHA-256 of the installed bytes; for a patch, its base's size\n"
    "           and SHA-256\n"
    "       kit-maker check KIT [FOLDER [EARLIER...]]\n"
    "           checks KIT as the program does before it changes anything, each content decoded (a patch against\n"
    "           the EARLIER folder's file that is its base) and hashed, and the same as FOLDER's if given\n"
    "N: the threads to compress on, which give the same bytes; by default every core of the machine";
constexpr int kFailed = 1;
constexpr int kMisused = 2;
constexpr char kThreadsOption[] = "--threads=";

// The lines a publisher sees as each content is made: on a console its percent, written over, then its sizes,
// ratio and time.
class MakingReport {
public:
    KitMaking For(int threads) {
        KitMaking making{threads, {}, {}};
        making.progress = [this, console = IsConsole(stdout)](const std::string& what, uint64_t compressed,
                                                              uint64_t total) {
            Started(what);
            const uint64_t percent = total == 0 ? 100 : compressed * 100 / total;
            if (console) RewriteLine(stdout, what + ": " + std::to_string(percent) + " %");
        };
        making.made = [this](const std::string& what, uint64_t total, uint64_t stored) {
            const double seconds = std::chrono::duration<double>(Clock::now() - started_).count();
            char line[256];
            std::snprintf(line, sizeof(line), "%s: %llu bytes in %llu, %.2f %%, %.1f s", what.c_str(),
                          static_cast<unsigned long long>(total), static_cast<unsigned long long>(stored),
                          total == 0 ? 100.0 : 100.0 * static_cast<double>(stored) / static_cast<double>(total),
                          seconds);
            if (IsConsole(stdout)) RewriteLine(stdout, "");  // the percent, which the longer line covers
            WriteLine(stdout, line);
            current_.clear();
        };
        return making;
    }

private:
    using Clock = std::chrono::steady_clock;

    void Started(const std::string& what) {
        if (what == current_) return;
        current_ = what;
        started_ = Clock::now();
    }

    std::string current_;
    Clock::time_point started_;
};

std::string ProgramAsBuilt(const std::filesystem::path& programPath) {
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
    return program;
}

// Writes out: the program as built, carrying folder's files whole, or as patches from each earlier folder's.
void Make(const std::filesystem::path& programPath, const std::filesystem::path& folder,
          const std::vector<std::filesystem::path>& earlier, const std::filesystem::path& out, int threads) {
    const std::string program = ProgramAsBuilt(programPath);
    std::vector<KitFile> files;
    for (const char* file : kKitFileNames) files.push_back({file, ReadFileBytes(folder / file), {}});
    for (const std::filesystem::path& version : earlier) {
        bool same = true;
        for (KitFile& file : files) {
            file.bases.push_back(ReadFileBytes(version / file.name));
            same = same && file.bases.back() == file.content;
        }
        if (same)
            throw KitMakerError(Utf8(version) + " holds the same files as " + Utf8(folder) +
                                ": there is nothing to patch from it");
    }
    MakingReport report;
    WriteFileBytes(out, {program, KitAppendix(files, report.For(threads))});
}

void PrintTable(const std::filesystem::path& kit) {
    for (const CarriedFile& file : KitFilesOf(ReadFileBytes(kit), Utf8(kit))) {
        for (const CarriedContent& content : file.contents) WriteLine(stdout, TableLine(file.file, content));
    }
}

void Check(const std::filesystem::path& kit, const std::optional<std::filesystem::path>& folder,
           const std::vector<std::filesystem::path>& earlier) {
    for (const std::string& line : CheckKit(ReadFileBytes(kit), Utf8(kit), folder, earlier)) WriteLine(stdout, line);
}

// The threads an option names, or every core of the machine; nothing for an option that names no number.
std::optional<int> ThreadsOf(std::vector<std::filesystem::path>& arguments) {
    if (arguments.size() < 2 || !arguments[1].string().starts_with(kThreadsOption))
        return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    const std::string number = arguments[1].string().substr(std::size(kThreadsOption) - 1);
    arguments.erase(arguments.begin() + 1);
    if (number.empty() || number.size() > 3 || !std::all_of(number.begin(), number.end(), ::isdigit) ||
        std::stoi(number) < 1)
        return std::nullopt;
    return std::stoi(number);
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
        std::vector<std::filesystem::path> arguments(first, last);
        const bool making = !arguments.empty() && (arguments[0] == "make" || arguments[0] == "patch");
        const std::optional<int> threads = making ? ThreadsOf(arguments) : 1;
        if (threads && arguments.size() == 4 && arguments[0] == "make") {
            Make(arguments[1], arguments[2], {}, arguments[3], *threads);
        } else if (threads && arguments.size() >= 5 && arguments[0] == "patch") {
            Make(arguments[1], arguments[2], {arguments.begin() + 3, arguments.end() - 1}, arguments.back(), *threads);
        } else if (arguments.size() == 2 && arguments[0] == "table") {
            PrintTable(arguments[1]);
        } else if (arguments.size() >= 2 && arguments[0] == "check") {
            Check(arguments[1], arguments.size() >= 3 ? std::optional(arguments[2]) : std::nullopt,
                  {arguments.begin() + std::min<size_t>(3, arguments.size()), arguments.end()});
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
