#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "format/sha256_digest.h"
#include "update/held_folder.h"
#include "update/update_source.h"
#include "update/update_steps.h"

// Produces an update file's content, a step at a time, from wherever it comes.
class ContentReader {
public:
    virtual ~ContentReader() = default;
    // Writes the next bytes into out, which has room (more than none) for them; produced is how many. False once
    // the content is whole. Throws EUpdateError naming the file with the system's reason for a failed read,
    // EUpdateDamaged for carried content that does not decode as its table says.
    virtual bool Read(char* out, DWORD room, DWORD& produced) = 0;
};

// One update file as the run stages it: made once the installation is locked and repaired, whatever the source.
struct UpdateContent {
    std::wstring name;                   // "SCR.ifx", as it is installed
    uint64_t size = 0;                   // what its staged file will hold
    std::optional<Sha256Digest> sha256;  // what it must hash to, where the program carries it
    std::optional<FILETIME> lastWrite;   // the time its staged file keeps: a folder file's own
    std::unique_ptr<ContentReader> reader;
};

// The content of each of source's files that folder's installation needs, in their order: a folder file opened as
// it is, or what the program carries, whole or as the patch whose base is installed (update/installed_file.h). A file
// that holds the update's bytes already needs none: steps hear of it once every file is chosen. Sets progress's total
// to the run's work, every file opened first: each installed file a patch is chosen by, read whole, and each
// content, written; adds what it reads, and hears a stop as it does. Throws what the choice of a patch or the open of
// a folder file meets (EUpdateError naming the file), EUpdateStopped for a stop.
std::vector<UpdateContent> ContentsToInstall(const UpdateSource& source, const HeldFolder& folder,
                                             RunProgress& progress);
