// A DLL that leaves a mark when a process loads it: beside the program under a system DLL's name, it shows whether
// the program took a DLL from its own folder. The mark is its own path with ".loaded" after it. It needs nothing
// but kernel32, so that nothing keeps it from loading.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    constexpr wchar_t kSuffix[] = L".loaded";
    wchar_t mark[MAX_PATH + sizeof(kSuffix) / sizeof(wchar_t)] = {};
    const DWORD length = GetModuleFileNameW(self, mark, MAX_PATH);
    if (length == 0 || length == MAX_PATH) return TRUE;
    lstrcatW(mark, kSuffix);
    const HANDLE file = CreateFileW(mark, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    return TRUE;
}
