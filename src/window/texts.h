#pragma once

// Every text the program shows; there is no other language.
inline constexpr wchar_t kApplicationTitle[] = L"ヴァルテナ　アップデート";
inline constexpr wchar_t kLabelText[] = L"アップデートを実行するには下のアップデートボタンを押してください。";
inline constexpr wchar_t kUpdateButtonText[] = L"アップデート";
inline constexpr wchar_t kCancelButtonText[] = L"中止";
inline constexpr wchar_t kUpdateFinishedText[] = L"アップデートが終了しました。";
inline constexpr wchar_t kOkButtonText[] = L"OK";
