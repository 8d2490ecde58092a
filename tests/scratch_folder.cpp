/*
 * Gives tests folders that remove themselves, a temporary current directory and helpers that
 * write, read, lock and list files. ScratchFolder clears its path through RemoveTree both before
 * creating it and on destruction. A CurrentDirectoryScope set inside a ScratchFolder must end
 * first, because Windows does not remove a directory that is a process's current one.
 */
#include "scratch_folder.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/handles.h"

namespace fs = std::filesystem;

namespace {

// Search handles need FindClose rather than CloseHandle, and FindFirstFileW reports failure as
// INVALID_HANDLE_VALUE, not null.
struct FindTraits {
    using Handle = HANDLE;
    static Handle Invalid() { return INVALID_HANDLE_VALUE; }
    static void Close(Handle h) { FindClose(h); }
};

// Takes "\\?\" paths, so folders deeper than MAX_PATH go too.
void RemoveTree(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    const UniqueHandle<FindTraits> search(FindFirstFileW((folder + L"\\*").c_str(), &found));
    if (search) {
        do {
            const std::wstring name = found.cFileName;
            // Following these two would recurse into the same folder again and up into its parent.
            if (name == L"." || name == L"..") continue;
            const std::wstring path = folder + L"\\" + name;
            // The read-only attribute would make the deletion fail. The test below still sees the
            // attributes as they were found.
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(path);
            } else {
                DeleteFileW(path.c_str());
            }
        } while (FindNextFileW(search.get(), &found));
    }
    RemoveDirectoryW(folder.c_str());
}

}  // namespace

ScratchFolder::ScratchFolder() : ScratchFolder(fs::temp_directory_path().wstring()) {}

ScratchFolder::ScratchFolder(const std::wstring& parent) {
    // The counter separates folders within a process and the process id separates processes:
    // process 4120 gets updater-test-4120-0, then updater-test-4120-1.
    static std::atomic<int> counter;
    const fs::path folder =
        fs::path(parent) / ("updater-test-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++));
    path_ = folder.wstring();
    // Windows reuses process ids, so an earlier run may have left a folder of this name. The
    // prefix turns off path normalisation, so parent must be absolute and use backslashes.
    RemoveTree(L"\\\\?\\" + path_);
    fs::create_directories(folder);
}

ScratchFolder::~ScratchFolder() { RemoveTree(L"\\\\?\\" + path_); }

CurrentDirectoryScope::CurrentDirectoryScope(const std::wstring& folder) : previous_(fs::current_path().wstring()) {
    EXPECT_TRUE(SetCurrentDirectoryW(folder.c_str())) << GetLastError();
}

CurrentDirectoryScope::~CurrentDirectoryScope() { SetCurrentDirectoryW(previous_.c_str()); }

void WriteWholeFile(const std::wstring& path, const std::string& content) {
    std::ofstream out(fs::path(path), std::ios::binary | std::ios::trunc);
    out << content;
    ASSERT_TRUE(out.good()) << "cannot write " << fs::path(path).string();
}

std::string ReadWholeFile(const std::wstring& path) {
    std::ifstream in(fs::path(path), std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    // A file that cannot be opened gives an empty string, as an empty file does.
    return content.str();
}

std::wstring ReadUtf8File(const std::wstring& path) {
    const std::string utf8 = ReadWholeFile(path);
    const int size =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    // The measuring call returns 0 both for empty input and for invalid UTF-8; only the second is
    // a failure.
    EXPECT_EQ(size > 0, !utf8.empty()) << "not UTF-8";
    std::wstring text(size, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), size);
    return text;
}

void SetReadOnly(const std::wstring& path) { ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY)); }

UniqueFile HoldExclusively(const std::wstring& path) {
    // Share mode 0 makes other opens fail with ERROR_SHARING_VIOLATION for as long as the caller
    // keeps the returned handle.
    UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_TRUE(file) << GetLastError();
    return file;
}

std::map<std::wstring, std::string> FolderContents(const std::wstring& folder) {
    std::map<std::wstring, std::string> contents;
    for (const auto& entry : fs::directory_iterator(folder)) {
        // A subfolder counts by name only, so changes inside it do not show when two results are
        // compared.
        contents[entry.path().filename().wstring()] =
            entry.is_directory() ? "<folder>" : ReadWholeFile(entry.path().wstring());
    }
    return contents;
}
