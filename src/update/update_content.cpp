#include "update/update_content.h"

#include <algorithm>
#include <optional>
#include <span>

#include "format/frame_decoding.h"
#include "update/file_operations.h"
#include "update/installed_file.h"
#include "update/messages.h"

namespace {

// A folder's file, read to its end through the handle it was opened by.
class FolderFileReader final : public ContentReader {
public:
    FolderFileReader(UniqueFile file, const std::wstring& name) : file_(std::move(file)), name_(name) {}

    bool Read(char* out, DWORD room, DWORD& produced) override {
        const FileRead read = ReadFileAt(file_.get(), at_, out, room);
        if (read.error != ERROR_SUCCESS) throw FileFailure(name_, read.error);
        at_ += read.bytes;
        produced = read.bytes;
        return produced > 0;
    }

private:
    UniqueFile file_;
    std::wstring name_;
    uint64_t at_ = 0;
};

// The stretch of the program's file that holds the content as it is; a program that ends first was cut short.
// Read at offsets, so that the program's one handle serves every file it carries, whoever read it before.
class StoredReader final : public ContentReader {
public:
    StoredReader(HANDLE program, const CarriedContent& content, const std::wstring& name)
        : program_(program), at_(content.offset), left_(content.storedSize), name_(name) {}

    bool Read(char* out, DWORD room, DWORD& produced) override {
        produced = 0;
        if (left_ == 0) return false;
        const FileRead read = ReadFileAt(program_, at_, out, static_cast<DWORD>(std::min<uint64_t>(room, left_)));
        if (read.error != ERROR_SUCCESS) throw FileFailure(name_, read.error);
        if (read.bytes == 0) throw UpdateDamaged(name_);
        at_ += read.bytes;
        left_ -= read.bytes;
        produced = read.bytes;
        return true;
    }

private:
    HANDLE program_;
    uint64_t at_;
    uint64_t left_;
    std::wstring name_;
};

// The content the program carries as one Zstandard frame, decoded by the kit's rules (format/frame_decoding.h); a
// patch's against the bytes of its base, which the caller keeps as they are while this reads.
class FrameReader final : public ContentReader {
public:
    FrameReader(HANDLE program, const CarriedContent& content, const std::wstring& name,
                std::span<const char> base = {})
        : name_(name), frame_(content, base, [this, program, at = content.offset](char* buffer, size_t size) mutable {
              const FileRead read = ReadFileAt(program, at, buffer, static_cast<DWORD>(size));
              if (read.error != ERROR_SUCCESS) throw FileFailure(name_, read.error);
              at += read.bytes;
              return static_cast<size_t>(read.bytes);
          }) {}

    bool Read(char* out, DWORD room, DWORD& produced) override {
        size_t decoded = 0;
        const FrameDecoding::Outcome outcome = frame_.Decode(out, room, decoded);
        if (outcome == FrameDecoding::Outcome::kDamaged) throw UpdateDamaged(name_);
        if (outcome == FrameDecoding::Outcome::kOutOfMemory) throw FileFailure(name_, ERROR_NOT_ENOUGH_MEMORY);
        produced = static_cast<DWORD>(decoded);
        return outcome == FrameDecoding::Outcome::kGoOn;
    }

private:
    std::wstring name_;
    FrameDecoding frame_;
};

// A patch, decoded against its base: the installed file it was chosen by, held so that nobody writes it until this
// is gone, and mapped whole for reading from the first read on (not before: one base at a time takes room in a
// 32-bit program's address space).
class PatchReader final : public ContentReader {
public:
    PatchReader(HANDLE program, ChosenPatch chosen, const std::wstring& name)
        : program_(program), patch_(chosen.patch), base_(std::move(chosen.base)), name_(name) {}

    bool Read(char* out, DWORD room, DWORD& produced) override {
        if (!frame_) {
            view_ = MapForReading(base_.get(), patch_.base.size, name_);
            frame_.emplace(program_, patch_, name_,
                           std::span(static_cast<const char*>(view_.get()), static_cast<size_t>(patch_.base.size)));
        }
        return frame_->Read(out, room, produced);
    }

private:
    HANDLE program_;
    CarriedContent patch_;
    UniqueFile base_;
    std::wstring name_;
    UniqueFileView view_;
    std::optional<FrameReader> frame_;  // last: it decodes against the view
};

// A folder's file, opened once for the whole copy, shared for reading only; waits a moment for a file in use.
UpdateContent FolderContent(const UpdateFile& file) {
    UniqueFile source;
    const DWORD error = RetryWhileBusy([&] {
        source = UniqueFile(CreateFileW(file.path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        return source ? ERROR_SUCCESS : GetLastError();
    });
    if (error != ERROR_SUCCESS) throw FileFailure(file.name, error);
    UpdateContent content{file.name, OpenFileSize(source.get(), file.name), std::nullopt, std::nullopt, nullptr};
    // Kept where the system tells it, as CopyFile does; the content is what matters.
    if (FILETIME lastWrite{}; GetFileTime(source.get(), nullptr, nullptr, &lastWrite)) content.lastWrite = lastWrite;
    content.reader = std::make_unique<FolderFileReader>(std::move(source), file.name);
    return content;
}

UpdateContent CarriedContentOf(const UpdateFile& file, const CarriedContent& carried,
                               std::unique_ptr<ContentReader> reader) {
    return {file.name, carried.installedSize, carried.sha256, std::nullopt, std::move(reader)};
}

// A file as it is first opened: its content, or the installed file its patch is chosen by.
struct Opened {
    const UpdateFile& file;
    std::optional<UpdateContent> content;
    std::optional<InstalledFile> base;
};

Opened Open(const UpdateFile& file, const HeldFolder& folder, HANDLE program) {
    const CarriedContent* carried = InstalledContentOf(file);
    if (!carried) return {file, FolderContent(file), std::nullopt};
    if (carried->method == kKitStored)
        return {file, CarriedContentOf(file, *carried, std::make_unique<StoredReader>(program, *carried, file.name)),
                std::nullopt};
    if (carried->method == kKitZstandard)
        return {file, CarriedContentOf(file, *carried, std::make_unique<FrameReader>(program, *carried, file.name)),
                std::nullopt};
    return {file, std::nullopt, OpenPatchBase(file, folder)};
}

// What the run reads and writes of a file: its base, read whole for its version, and its content.
uint64_t WorkOf(const Opened& opened) {
    if (opened.content) return opened.content->size;
    return (opened.base ? opened.base->size : 0) + InstalledContentOf(opened.file)->installedSize;
}

}  // namespace

std::vector<UpdateContent> ContentsToInstall(const UpdateSource& source, const HeldFolder& folder,
                                             RunProgress& progress) {
    std::vector<Opened> opened;
    for (const UpdateFile& file : source.files) {
        opened.push_back(Open(file, folder, source.program.get()));
        progress.total += WorkOf(opened.back());
    }

    std::vector<UpdateContent> contents;
    std::vector<std::wstring> upToDate;
    const auto hashed = [&progress](DWORD bytes) {
        progress.Add(bytes);
        ThrowIfStopped(progress.steps);  // reading an installed file whole takes a while
    };
    for (Opened& each : opened) {
        if (each.content) {
            contents.push_back(*std::move(each.content));
        } else if (std::optional<ChosenPatch> chosen = ChoosePatch(each.file, std::move(each.base), hashed)) {
            const CarriedContent patch = chosen->patch;
            contents.push_back(CarriedContentOf(
                each.file, patch,
                std::make_unique<PatchReader>(source.program.get(), *std::move(chosen), each.file.name)));
        } else {
            upToDate.push_back(each.file.name);
            progress.total -= InstalledContentOf(each.file)->installedSize;  // nothing of it is written
        }
    }
    if (progress.steps.alreadyInstalled) {
        for (const std::wstring& name : upToDate) progress.steps.alreadyInstalled(name);
    }
    return contents;
}
