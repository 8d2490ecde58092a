#pragma once

#include <windows.h>

#include <cstddef>
#include <functional>
#include <string>

#include "format/sha256_digest.h"

// SHA-256 as the system computes it (CNG, bcrypt.dll from the system folder), fed in parts. Throws EUpdateError
// when the system cannot compute it.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void Add(const void* data, size_t bytes);
    Sha256Digest Finish();

private:
    void* hash_ = nullptr;  // BCRYPT_HASH_HANDLE
};

// The SHA-256 of what file holds from where it is read now to its end; read, if given, hears the size of each stretch
// as it is read, and may throw to end the reading. Throws EUpdateError naming the file when it cannot be read.
Sha256Digest Sha256OfFile(HANDLE file, const std::wstring& name, const std::function<void(DWORD bytes)>& read = {});
