#include "update/messages.h"

#include "common/system_text.h"

namespace {

constexpr wchar_t kBusy[] = L"別のアップデートが実行中のため、アップデートできませんでした";

std::wstring WithReason(const std::wstring& message, DWORD error) { return message + L"\n" + SystemErrorText(error); }

}  // namespace

EUpdateError FileFailure(const std::wstring& name, DWORD error) {
    return EUpdateError(WithReason(L"'" + name + L"' のコピーに失敗しました", error), error);
}

EUpdateFileMissing UpdateFileMissing(const std::wstring& name, DWORD error) {
    const std::wstring missing = L"'" + name + L"' が見つかりません";
    if (error == ERROR_SUCCESS) return EUpdateFileMissing(missing, kExitUpdateFileMissing);
    return EUpdateFileMissing(WithReason(missing, error), error);
}

EUpdateDamaged UpdateDamaged(const std::wstring& name) {
    return EUpdateDamaged(L"'" + name + L"' が壊れています\nアップデートをダウンロードし直してください", kExitDamaged);
}

EPatchBaseMissing PatchBaseMissing(const std::wstring& name) {
    return EPatchBaseMissing(L"このアップデートは別のバージョン用です\n'" + name +
                                 L"' が見つかりません\nフルアップデートをダウンロードしてください",
                             kExitOtherVersion);
}

EPatchBaseMissing PatchBaseMissing(const std::wstring& name, uint64_t size, const Sha256Digest& sha256) {
    return EPatchBaseMissing(L"このアップデートは別のバージョン用です\n'" + name +
                                 L"' はどのバージョンとも一致しません（" + std::to_wstring(size) +
                                 L" バイト、SHA-256 " + HexOf<wchar_t>(sha256) +
                                 L"）\nフルアップデートをダウンロードしてください",
                             kExitOtherVersion);
}

EUpdateError FileUnreadable(const std::wstring& name, DWORD error) {
    return EUpdateError(WithReason(L"'" + name + L"' を読み取れません", error), error);
}

EUpdateError HashUnavailable(DWORD error) {
    return EUpdateError(WithReason(L"SHA-256 を計算できません", error), error);
}

EUpdateError CurrentFolderUnreadable(DWORD error) { return EUpdateError(SystemErrorText(error), error); }

EInstallationBusy InstallationBusy() { return EInstallationBusy(kBusy, kExitBusy); }

EUpdateStopped UpdateStopped() { return EUpdateStopped(L"アップデートを中止しました", ERROR_CANCELLED); }

ERollbackIncomplete RollbackIncomplete(const std::wstring& failure) {
    std::wstring message = L"アップデートに失敗し、元に戻せませんでした\n";
    if (!failure.empty()) message += failure + L"\n";
    return ERollbackIncomplete(message + L"もう一度アップデートを実行すると元に戻ります", kExitNotUndone);
}

ENotInstalled NotInstalled() { return ENotInstalled(L"インストール先が見つかりません", kExitNotInstalled); }

ERegistryException PathUnreadable() { return ERegistryException(L"'Path' の取得に失敗しました", kExitPathUnusable); }

ERegistryException PathOfWrongType() { return ERegistryException(L"'Path' のデータ型が不正です", kExitPathUnusable); }
