#include "window/background_update.h"

#include "update/update_run.h"

BackgroundUpdate::BackgroundUpdate(HWND window, const std::wstring& sourceFolder, const UpdateLog& log) {
    UpdateSteps steps = log.Steps();
    steps.waitingForAnotherRun = [window] { PostMessageW(window, kUpdateWaitingMessage, 0, 0); };
    steps.progress = [window, posted = -1](uint64_t done, uint64_t total) mutable {
        const int part = total == 0 ? kUpdateProgressRange : static_cast<int>(done * kUpdateProgressRange / total);
        if (part == posted) return;  // one message for each step the bar can show
        posted = part;
        PostMessageW(window, kUpdateProgressMessage, static_cast<WPARAM>(part), 0);
    };
    steps.stopSwitch = &stop_;
    worker_.Run([window, sourceFolder, steps] {
        // However the run ends, the window hears of it; its failure travels with the job to Finish.
        struct TellTheWindow {
            HWND window;
            ~TellTheWindow() { PostMessageW(window, kUpdateEndedMessage, 0, 0); }
        } const tellTheWindow{window};
        CopyUpdateFiles(sourceFolder, steps);
    });
}

BackgroundUpdate::~BackgroundUpdate() { stop_.RequestStop(); }

void BackgroundUpdate::Finish() { worker_.Wait(); }
