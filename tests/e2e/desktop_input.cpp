#include "desktop_input.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "common/handles.h"
#include "running_updater.h"
#include "scratch_folder.h"

namespace {

struct MemoryDcTraits {
    using Handle = HDC;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle h) { DeleteDC(h); }
};

// Runs xdotool, a Unix program, through the shell, which then leaves a mark holding xdotool's exit status: Wine
// starts a Unix program without a process of its own (CreateProcessW succeeds, and what it hands back holds no
// handles, only whatever its caller's stack held), so the mark is the one way to know the input was sent. A row whose
// input was not sent fails.
void RunXdotool(const std::string& arguments) {
    static int runs = 0;
    const std::string mark =
        "/tmp/updater-xdotool-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++runs);
    const std::string script = "xdotool " + arguments + "; echo $? >" + mark + ".part && mv " + mark + ".part " + mark;
    std::wstring commandLine = L"sh -c \"" + std::wstring(script.begin(), script.end()) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION unused{};
    ASSERT_TRUE(CreateProcessW(L"Z:\\bin\\sh", commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &unused))
        << "cannot run xdotool: " << GetLastError();
    const std::wstring markPath = L"Z:" + std::wstring(mark.begin(), mark.end());
    ASSERT_TRUE(WaitUntil([&] { return GetFileAttributesW(markPath.c_str()) != INVALID_FILE_ATTRIBUTES; }, 10s))
        << "xdotool " << arguments << " did not end";
    const std::string status = ReadWholeFile(markPath);
    DeleteFileW(markPath.c_str());
    ASSERT_EQ(status, "0\n") << "xdotool " << arguments << " failed";
    // Let the program read the input before anything looks at its state.
    std::this_thread::sleep_for(150ms);
}

}  // namespace

void PressKeys(const std::string& keys) { RunXdotool("key --delay 40 " + keys); }

void ClickAt(POINT point) {
    RunXdotool("mousemove " + std::to_string(point.x) + " " + std::to_string(point.y) + " click 1");
}

POINT CloseBoxOf(HWND window) {
    TITLEBARINFO titleBar{};
    titleBar.cbSize = sizeof(titleBar);
    GetTitleBarInfo(window, &titleBar);
    RECT frame{};
    GetWindowRect(window, &frame);
    const int border = GetSystemMetrics(SM_CXFIXEDFRAME);
    const int button = GetSystemMetrics(SM_CXSIZE);
    return {frame.right - border - button / 2,
            titleBar.rcTitleBar.top + (titleBar.rcTitleBar.bottom - titleBar.rcTitleBar.top) / 2};
}

namespace {

struct ScreenImage {
    BITMAPINFOHEADER header{};
    std::string bits;
};

ScreenImage CaptureScreen() {
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    const WindowDC screen(nullptr);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    const UniqueGdiObject bitmap(CreateDIBSection(screen.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    EXPECT_TRUE(bitmap);
    if (!bitmap) return {};
    {
        const UniqueHandle<MemoryDcTraits> memory(CreateCompatibleDC(screen.get()));
        const SelectedObject selected(memory.get(), bitmap.get());
        EXPECT_TRUE(BitBlt(memory.get(), 0, 0, width, height, screen.get(), 0, 0, SRCCOPY));
    }
    const size_t imageBytes = static_cast<size_t>(((width * 3 + 3) & ~3) * height);
    return {info.bmiHeader, std::string(static_cast<const char*>(bits), imageBytes)};
}

// Whether window and its controls have nothing left to paint.
bool Painted(HWND window) {
    if (GetUpdateRect(window, nullptr, FALSE)) return false;
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (IsWindowVisible(child) && GetUpdateRect(child, nullptr, FALSE)) return false;
    }
    return true;
}

}  // namespace

void SaveScreenshot(const std::wstring& name, HWND shown, ScreenIs screen) {
    // A slow program may be seen before it has painted: wait until it has, and, unless it moves, the screen stays
    // the same.
    ScreenImage image;
    const bool settled = WaitUntil(
        [&] {
            if (!Painted(shown)) return false;
            ScreenImage next = CaptureScreen();
            const bool same = screen == ScreenIs::kMoving || next.bits == image.bits;
            image = std::move(next);
            return same;
        },
        10s);
    EXPECT_TRUE(settled) << "the screen did not settle";
    const BITMAPINFOHEADER& header = image.header;
    const DWORD imageBytes = static_cast<DWORD>(image.bits.size());
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;  // "BM"
    file.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    file.bfSize = file.bfOffBits + imageBytes;

    const std::wstring folder = BuildFolder() + L"\\artifacts";
    CreateDirectoryW(folder.c_str(), nullptr);
    std::ofstream out(std::filesystem::path(folder + L"\\" + name + L".bmp"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file), sizeof(file));
    out.write(reinterpret_cast<const char*>(&header), sizeof(header));
    out.write(image.bits.data(), imageBytes);
    EXPECT_TRUE(out.good());
}
