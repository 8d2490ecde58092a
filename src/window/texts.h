#pragma once

// Every text the window and its dialogs show; there is no other language. The update core's messages, which
// the error box shows, are in update/messages.h.
inline constexpr wchar_t kApplicationTitle[] = L"ヴァルテナ　アップデート";
inline constexpr wchar_t kLabelText[] = L"アップデートを実行するには下のアップデートボタンを押してください。";
inline constexpr wchar_t kUpdateButtonText[] = L"アップデート";
inline constexpr wchar_t kCancelButtonText[] = L"中止";
inline constexpr wchar_t kUpdateFinishedText[] = L"アップデートが終了しました。";
inline constexpr wchar_t kOkButtonText[] = L"OK";
// The label while an update runs, and while it waits for another one to end.
inline constexpr wchar_t kUpdatingText[] = L"アップデートしています…";
inline constexpr wchar_t kWaitingText[] = L"別のアップデートが終わるのを待っています…";
// The /? message box: the switches and the exit codes.
inline constexpr wchar_t kHelpText[] =
    L"使い方: update.exe [/silent] [/source=フォルダー] [/log=ファイル] [/verify]\n"
    L"\n"
    L"/silent\n"
    L"　画面を表示せずにアップデートし、結果を終了コードで返します。\n"
    L"/source=フォルダー\n"
    L"　アップデートファイルをこのフォルダーから読み込みます。\n"
    L"　指定しないときはこのプログラムに含まれるファイルを、含まれていなければ現在のフォルダーのファイルを使います。\n"
    L"/log=ファイル\n"
    L"　実行の記録をこのファイルに追記します (UTF-8)。\n"
    L"/verify\n"
    L"　インストールされているファイルがこのプログラムに含まれるファイルと同じかを調べ、結果を終了コードで返します (0: 同じ、1: 異なる)。\n"
    L"/?\n"
    L"　この説明を表示します。\n"
    L"\n"
    L"終了コード:\n"
    L"0　アップデートが終了しました。\n"
    L"2　アップデートファイルが見つかりません。\n"
    L"1605　製品がインストールされていません。\n"
    L"1610　インストール先の設定が不正です。\n"
    L"1618　別のアップデートが実行中です。後でもう一度実行してください。\n"
    L"1392　アップデートが壊れています。ダウンロードし直してください。\n"
    L"1642　インストールされているバージョン用のアップデートではありません。フルアップデートをダウンロードしてください。\n"
    L"1604　アップデートに失敗し、元に戻せませんでした。もう一度実行すると元に戻ります。\n"
    L"1639　コマンドラインが不正です。\n"
    L"その他　コピーに失敗したときのシステムのエラーコードです。インストール先は変更されません。";
