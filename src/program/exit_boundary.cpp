#include "program/exit_boundary.h"

DWORD ExitBoundary::Failed(std::exception_ptr error) noexcept {
    try {
        const Failure failure = FailureOf(error);
        try {
            if (log_) log_->Failed(failure);
        } catch (...) {  // a log that cannot be written never changes the outcome
        }
        try {
            if (show_) show_(failure.message);
        } catch (...) {  // nor a box that cannot be shown
        }
        return failure.exitCode;
    } catch (...) {
        return kExitOutOfMemory;  // the failure's message could not be built: only memory runs out there
    }
}
