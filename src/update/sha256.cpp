#include "update/sha256.h"

#include "common/app_error.h"
#include "common/system_message.h"

namespace {

[[noreturn]] void ThrowHashFailure() {
    const DWORD error = GetLastError();
    throw EUpdateError(L"SHA-256 を計算できません\n" + SystemErrorText(error), error);
}

}  // namespace

Sha256::Sha256() {
    HCRYPTPROV provider = 0;
    if (!CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT | CRYPT_SILENT)) ThrowHashFailure();
    provider_ = UniqueCryptProvider(provider);
    HCRYPTHASH hash = 0;
    if (!CryptCreateHash(provider_.get(), CALG_SHA_256, 0, 0, &hash)) ThrowHashFailure();
    hash_ = UniqueCryptHash(hash);
}

void Sha256::Add(const void* data, size_t bytes) {
    if (!CryptHashData(hash_.get(), static_cast<const BYTE*>(data), static_cast<DWORD>(bytes), 0)) ThrowHashFailure();
}

Sha256Digest Sha256::Finish() {
    Sha256Digest digest{};
    DWORD size = static_cast<DWORD>(digest.size());
    if (!CryptGetHashParam(hash_.get(), HP_HASHVAL, digest.data(), &size, 0)) ThrowHashFailure();
    return digest;
}
