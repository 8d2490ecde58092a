#pragma once

#include <windows.h>

// The window's design: given for 96 pixels per inch and a font whose "0" is 12 pixels high.
inline constexpr int kDesignPixelsPerInch = 96;
inline constexpr int kDesignFontHeight = -12;  // characters 12 pixels high, internal leading excluded
inline constexpr int kDesignZeroHeight = 12;
inline constexpr wchar_t kFontFace[] = L"ＭＳ Ｐゴシック";

struct FormLayout {
    SIZE client;
    POINT labelOrigin;  // the label is sized to its text
    RECT updateButton;
    RECT cancelButton;
    RECT progressBar;  // only while an update runs
};

// The font height to ask for on a screen of pixelsPerInch.
int ScaledFontHeight(int pixelsPerInch);

// The layout for a font whose "0" is zeroHeight pixels high: each edge scaled by zeroHeight / 12.
FormLayout ScaledFormLayout(int zeroHeight);
