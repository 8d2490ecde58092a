#include "window/form_layout.h"

namespace {

constexpr SIZE kClient96 = {394, 100};
constexpr POINT kLabelOrigin96 = {16, 24};
constexpr RECT kUpdateButton96 = {208, 56, 208 + 75, 56 + 25};
constexpr RECT kCancelButton96 = {296, 56, 296 + 75, 56 + 25};
// Between the label and the buttons, as wide as from the label's left edge to Cancel's right one.
constexpr RECT kProgressBar96 = {16, 41, 296 + 75, 41 + 10};

int Scale(int value, int zeroHeight) { return MulDiv(value, zeroHeight, kDesignZeroHeight); }

RECT Scale(const RECT& r, int zeroHeight) {
    return {Scale(r.left, zeroHeight), Scale(r.top, zeroHeight), Scale(r.right, zeroHeight),
            Scale(r.bottom, zeroHeight)};
}

}  // namespace

int ScaledFontHeight(int pixelsPerInch) { return MulDiv(kDesignFontHeight, pixelsPerInch, kDesignPixelsPerInch); }

FormLayout ScaledFormLayout(int zeroHeight) {
    return {{Scale(kClient96.cx, zeroHeight), Scale(kClient96.cy, zeroHeight)},
            {Scale(kLabelOrigin96.x, zeroHeight), Scale(kLabelOrigin96.y, zeroHeight)},
            Scale(kUpdateButton96, zeroHeight),
            Scale(kCancelButton96, zeroHeight),
            Scale(kProgressBar96, zeroHeight)};
}
