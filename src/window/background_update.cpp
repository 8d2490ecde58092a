#include "window/background_update.h"

#include "update/update_run.h"

BackgroundUpdate::BackgroundUpdate(HWND window, const std::wstring& sourceFolder, const UpdateLog& log) {
    UpdateSteps steps = log.Steps();
    steps.waitingForAnotherRun = [window] { PostMessageW(window, kUpdateWaitingMessage, 0, 0); };
    steps.copying = [window, posted = -1](uint64_t copied, uint64_t total) mutable {
        const int part = total == 0 ? kUpdateProgressRange : static_cast<int>(copied * kUpdateProgressRange / total);
        if (part == posted) return;  // one message for each step the bar can show
        posted = part;
        PostMessageW(window, kUpdateProgressMessage, static_cast<WPARAM>(part), 0);
    };
    steps.stopSwitch = &stop_;
    thread_ = std::thread([this, window, sourceFolder, steps] {
        try {
            CopyUpdateFiles(sourceFolder, steps);
        } catch (...) {
            error_ = std::current_exception();
        }
        PostMessageW(window, kUpdateEndedMessage, 0, 0);
    });
}

BackgroundUpdate::~BackgroundUpdate() {
    stop_.RequestStop();
    if (thread_.joinable()) thread_.join();
}

void BackgroundUpdate::Finish() {
    if (thread_.joinable()) thread_.join();
    if (error_) std::rethrow_exception(error_);
}
