#include "update/held_folder.h"

#include <aclapi.h>
#include <sddl.h>

#include <vector>

#include "update/source_folder.h"

extern "C" NTSTATUS NTAPI NtCreateFile(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK, PLARGE_INTEGER,
                                       ULONG, ULONG, ULONG, ULONG, PVOID, ULONG);
extern "C" NTSTATUS NTAPI NtSetInformationFile(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, FILE_INFORMATION_CLASS);

namespace {

// NtSetInformationFile's classes, which not every SDK names.
constexpr auto kFileRenameInformation = static_cast<FILE_INFORMATION_CLASS>(10);
constexpr auto kFileLinkInformation = static_cast<FILE_INFORMATION_CLASS>(11);
constexpr auto kFileDispositionInformation = static_cast<FILE_INFORMATION_CLASS>(13);
constexpr auto kFileRenameInformationEx = static_cast<FILE_INFORMATION_CLASS>(65);
constexpr ULONG kRenameReplaceIfExists = 0x1;
constexpr ULONG kRenamePosixSemantics = 0x2;

// ERROR_REPARSE_POINT_ENCOUNTERED, which mingw's headers do not name: "The object manager encountered a reparse
// point while retrieving an object."
constexpr DWORD kReparsePointEncountered = 4395;
// A folder on the way is held so that nobody renames or replaces it while the next one is opened in it.
constexpr ULONG kFolderSharing = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr ACCESS_MASK kFolderAccess = FILE_TRAVERSE | FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | READ_CONTROL;

NTSTATUS OpenIn(HANDLE folder, std::wstring_view name, ACCESS_MASK access, ULONG share, ULONG disposition,
                ULONG options, UniqueFile& file) {
    UNICODE_STRING text{static_cast<USHORT>(name.size() * sizeof(wchar_t)),
                        static_cast<USHORT>(name.size() * sizeof(wchar_t)), const_cast<wchar_t*>(name.data())};
    OBJECT_ATTRIBUTES attributes{};
    InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, folder, nullptr);
    IO_STATUS_BLOCK status{};
    HANDLE handle = nullptr;
    const NTSTATUS result =
        NtCreateFile(&handle, access | SYNCHRONIZE, &attributes, &status, nullptr, FILE_ATTRIBUTE_NORMAL, share,
                     disposition, options | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    file = UniqueFile(NT_SUCCESS(result) ? handle : INVALID_HANDLE_VALUE);
    return result;
}

DWORD ReasonOf(NTSTATUS status) { return NT_SUCCESS(status) ? ERROR_SUCCESS : RtlNtStatusToDosError(status); }

// A name for file in folder, as NtSetInformationFile's rename and link classes take it.
DWORD SetName(HANDLE file, HANDLE folder, std::wstring_view to, ULONG flags, FILE_INFORMATION_CLASS kind) {
    struct NameInformation {
        ULONG flags;  // a BOOLEAN ReplaceIfExists for the classes without Ex
        HANDLE rootDirectory;
        ULONG fileNameLength;
        wchar_t fileName[1];
    };
    std::vector<char> buffer(sizeof(NameInformation) + to.size() * sizeof(wchar_t));
    auto* info = reinterpret_cast<NameInformation*>(buffer.data());
    info->flags = flags;
    info->rootDirectory = folder;
    info->fileNameLength = static_cast<ULONG>(to.size() * sizeof(wchar_t));
    to.copy(info->fileName, to.size());
    IO_STATUS_BLOCK status{};
    return ReasonOf(NtSetInformationFile(file, &status, info, static_cast<ULONG>(buffer.size()), kind));
}

bool IsSid(PSID sid, const wchar_t* text) {
    PSID known = nullptr;
    if (!ConvertStringSidToSidW(text, &known)) return false;
    const UniqueHLocal<void> owned(known);
    return EqualSid(sid, known);
}

// The user this program runs as, as its token says; empty when it cannot be read.
std::vector<char> OwnUser() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    const UniqueKernelHandle ownToken(token);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<char> user(size);
    if (size == 0 || !GetTokenInformation(token, TokenUser, user.data(), size, &size)) return {};
    return user;
}

// Whether an administrator made the link folder, by its owner.
bool OwnedByAnAdministrator(HANDLE folder) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(folder, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        &descriptor) != ERROR_SUCCESS)
        return false;
    const UniqueHLocal<void> owned(descriptor);
    const std::vector<char> user = OwnUser();
    return !user.empty() && IsTrustedLinkOwner(owner, reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid);
}

bool IsReparsePoint(HANDLE file) {
    FILE_ATTRIBUTE_TAG_INFO tag{};
    return GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof(tag)) &&
           (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// The folder called name in parent, held; a link there is followed only when an administrator made it, and is
// held, sharing only reading, while it is followed, so that nobody changes where it leads meanwhile.
DWORD OpenFolderIn(HANDLE parent, std::wstring_view name, UniqueFile& folder) {
    UniqueFile itself;
    NTSTATUS status = OpenIn(parent, name, kFolderAccess, kFolderSharing, FILE_OPEN,
                             FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT, itself);
    // A folder of the path that is not there, as the system says it of a path.
    if (status == static_cast<NTSTATUS>(0xC0000034)) return ERROR_PATH_NOT_FOUND;  // STATUS_OBJECT_NAME_NOT_FOUND
    if (!NT_SUCCESS(status)) return ReasonOf(status);
    if (!IsReparsePoint(itself.get())) {
        folder = std::move(itself);
        return ERROR_SUCCESS;
    }
    const UniqueFile link(ReOpenFile(itself.get(), READ_CONTROL | FILE_READ_ATTRIBUTES, FILE_SHARE_READ,
                                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT));
    if (!link) return GetLastError();
    itself = {};
    if (!OwnedByAnAdministrator(link.get())) return kReparsePointEncountered;
    status = OpenIn(parent, name, kFolderAccess, kFolderSharing, FILE_OPEN, FILE_DIRECTORY_FILE, folder);
    return ReasonOf(status);
}

}  // namespace

bool IsTrustedLinkOwner(PSID owner, PSID runningUser) {
    return IsSid(owner, L"BA") || IsSid(owner, L"SY") ||
           IsSid(owner, L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464") ||
           EqualSid(owner, runningUser);
}

HeldFolder::HeldFolder(const std::wstring& path) {
    const std::wstring full = FullFolderPath(path);
    const std::wstring root = DrivePart(full) + L"\\";
    folder_ = UniqueFile(CreateFileW(root.c_str(), kFolderAccess | SYNCHRONIZE, kFolderSharing, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!folder_) {
        error_ = GetLastError();
        return;
    }
    for (size_t start = root.size(); start < full.size();) {
        const size_t end = std::min(full.find(L'\\', start), full.size());
        UniqueFile next;
        error_ = OpenFolderIn(folder_.get(), std::wstring_view(full).substr(start, end - start), next);
        if (error_ != ERROR_SUCCESS) {
            folder_ = {};
            return;
        }
        folder_ = std::move(next);
        start = end + 1;
    }
}

UniqueFile HeldFolder::Open(std::wstring_view name, ACCESS_MASK access, ULONG share, ULONG disposition, ULONG options,
                            DWORD& error) const {
    UniqueFile file;
    error = ReasonOf(OpenIn(folder_.get(), name, access, share, disposition, options | FILE_OPEN_REPARSE_POINT, file));
    return file;
}

DWORD HeldFolder::Rename(HANDLE file, std::wstring_view to, bool replace) const {
    return SetName(file, folder_.get(), to, replace ? 1 : 0, kFileRenameInformation);
}

DWORD HeldFolder::ReplaceOpen(HANDLE file, std::wstring_view to) const {
    return SetName(file, folder_.get(), to, kRenameReplaceIfExists | kRenamePosixSemantics, kFileRenameInformationEx);
}

DWORD HeldFolder::Link(HANDLE file, std::wstring_view to) const {
    return SetName(file, folder_.get(), to, 0, kFileLinkInformation);
}

DWORD DeleteOpenFile(HANDLE file) {
    BOOLEAN deleteFile = TRUE;
    IO_STATUS_BLOCK status{};
    return ReasonOf(NtSetInformationFile(file, &status, &deleteFile, sizeof(deleteFile), kFileDispositionInformation));
}

bool IsPlainFile(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info{};
    return GetFileInformationByHandle(file, &info) &&
           !(info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) &&
           info.nNumberOfLinks == 1;
}

bool IsFolder(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info{};
    return GetFileInformationByHandle(file, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
}
