#include "update/sha256.h"

#include <bcrypt.h>

#include <memory>
#include <type_traits>

#include "common/system_function.h"
#include "update/messages.h"

namespace {

[[noreturn]] void ThrowHashFailure(DWORD error) { throw HashUnavailable(error); }

// CNG, loaded only by a run that hashes (one that installs what the program carries or checks it).
class Cng {
public:
    static const Cng& Get() {
        static const Cng cng;
        return cng;
    }
    Cng(const Cng&) = delete;
    Cng& operator=(const Cng&) = delete;
    ~Cng() {
        if (algorithm_) closeAlgorithm_(algorithm_, 0);
    }

    decltype(&BCryptCreateHash) createHash = nullptr;
    decltype(&BCryptHashData) hashData = nullptr;
    decltype(&BCryptFinishHash) finishHash = nullptr;
    decltype(&BCryptDestroyHash) destroyHash = nullptr;
    BCRYPT_ALG_HANDLE Algorithm() const { return algorithm_; }

private:
    Cng() {
        const auto function = [](auto*& pointer, const char* name) {
            pointer =
                SystemFunction<std::remove_pointer_t<std::remove_reference_t<decltype(pointer)>>>(L"bcrypt.dll", name);
            if (!pointer) ThrowHashFailure(GetLastError());
        };
        decltype(&BCryptOpenAlgorithmProvider) openAlgorithm = nullptr;
        function(openAlgorithm, "BCryptOpenAlgorithmProvider");
        function(closeAlgorithm_, "BCryptCloseAlgorithmProvider");
        function(createHash, "BCryptCreateHash");
        function(hashData, "BCryptHashData");
        function(finishHash, "BCryptFinishHash");
        function(destroyHash, "BCryptDestroyHash");
        if (!BCRYPT_SUCCESS(openAlgorithm(&algorithm_, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
            ThrowHashFailure(ERROR_GEN_FAILURE);
    }

    decltype(&BCryptCloseAlgorithmProvider) closeAlgorithm_ = nullptr;
    BCRYPT_ALG_HANDLE algorithm_ = nullptr;
};

}  // namespace

Sha256::Sha256() {
    const Cng& cng = Cng::Get();
    if (!BCRYPT_SUCCESS(cng.createHash(cng.Algorithm(), &hash_, nullptr, 0, nullptr, 0, 0)))
        ThrowHashFailure(ERROR_GEN_FAILURE);
}

Sha256::~Sha256() {
    if (hash_) Cng::Get().destroyHash(hash_);
}

void Sha256::Add(const void* data, size_t bytes) {
    // CNG takes no const input; it does not write to it.
    auto* input = static_cast<PUCHAR>(const_cast<void*>(data));
    if (!BCRYPT_SUCCESS(Cng::Get().hashData(hash_, input, static_cast<ULONG>(bytes), 0)))
        ThrowHashFailure(ERROR_GEN_FAILURE);
}

Sha256Digest Sha256::Finish() {
    Sha256Digest digest{};
    if (!BCRYPT_SUCCESS(Cng::Get().finishHash(hash_, digest.data(), static_cast<ULONG>(digest.size()), 0))) {
        ThrowHashFailure(ERROR_GEN_FAILURE);
    }
    return digest;
}

Sha256Digest Sha256OfFile(HANDLE file, const std::wstring& name, const std::function<void(DWORD bytes)>& read) {
    constexpr DWORD kReadChunkBytes = 256 * 1024;
    const auto chunk = std::make_unique<char[]>(kReadChunkBytes);
    Sha256 hash;
    for (;;) {
        DWORD bytes = 0;
        if (!ReadFile(file, chunk.get(), kReadChunkBytes, &bytes, nullptr)) throw FileUnreadable(name, GetLastError());
        if (bytes == 0) return hash.Finish();
        hash.Add(chunk.get(), bytes);
        if (read) read(bytes);
    }
}
