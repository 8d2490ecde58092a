#include "update/update_steps.h"

#include "common/app_error.h"

void ThrowIfStopped(const UpdateSteps& steps) {
    if (steps.stopSwitch && steps.stopSwitch->StopRequested()) throw EUpdateStopped(L"アップデートを中止しました", ERROR_CANCELLED);
}
