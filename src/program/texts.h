#pragma once

// Every text that is not the window's own: the log's lines, which every run writes, a failure that is none of the
// update's, and the failures only the runs without a window meet. There is no other language; the update core's
// messages are in update/messages.h.
inline constexpr wchar_t kInvalidCommandLineMessage[] = L"コマンドラインが不正です: ";
// A failure that is none of the update's own, such as memory running out; its own text follows on a second line.
inline constexpr wchar_t kUpdateFailedMessage[] = L"アップデートに失敗しました";
inline constexpr wchar_t kNothingCarriedMessage[] = L"このプログラムにはアップデートファイルが含まれていません";

inline constexpr wchar_t kLogStarted[] = L"開始: update.exe ";
inline constexpr wchar_t kLogCommandLine[] = L" コマンドライン: ";
inline constexpr wchar_t kLogRedirectionGuardOn[] = L"保護: RedirectionGuard 有効";
inline constexpr wchar_t kLogRedirectionGuardOff[] = L"保護: RedirectionGuard 無効 (このシステムにはありません)";
inline constexpr wchar_t kLogRepairUndone[] = L"修復: 中断されたアップデートを元に戻しました";
inline constexpr wchar_t kLogRepairLeftovers[] = L"修復: 中断されたアップデートの残りのファイルを削除しました";
inline constexpr wchar_t kLogInstallationFolder[] = L"インストール先: ";
inline constexpr wchar_t kLogSourceFolder[] = L"アップデート元: ";
inline constexpr wchar_t kLogReplaced[] = L"置き換え: ";
inline constexpr wchar_t kLogBytes[] = L" バイト)";
inline constexpr wchar_t kLogAlreadyInstalled[] = L"変更なし: ";
inline constexpr wchar_t kLogSameAsUpdate[] = L" はこのアップデートと同じです";
inline constexpr wchar_t kLogSucceeded[] = L"完了: 終了コード 0";
inline constexpr wchar_t kLogSameAsCarried[] =
    L"照合: インストールされているファイルはこのアップデートと同じです: 終了コード 0";
inline constexpr wchar_t kLogNotAsCarried[] =
    L"照合: インストールされているファイルはこのアップデートと異なります: 終了コード 1";
inline constexpr wchar_t kLogFailed[] = L"失敗: 終了コード ";
