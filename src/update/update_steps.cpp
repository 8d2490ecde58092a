#include "update/update_steps.h"

#include "update/messages.h"

void ThrowIfStopped(const UpdateSteps& steps) {
    if (steps.stopSwitch && steps.stopSwitch->StopRequested()) throw UpdateStopped();
}
