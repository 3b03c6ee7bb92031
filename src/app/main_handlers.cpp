#include "app/main_handlers.h"

namespace vantrel {

void MainHandlers::OnRediscoverClicked() {
    view_.ClearDeviceCombo();
    if (rediscover) rediscover();
}

// The handlers below are wired to their controls already; each gains its
// behaviour together with the subsystem it drives (control point, emulated
// renderer, capture list).
void MainHandlers::OnPushClicked() {}
void MainHandlers::OnOpenFileClicked() {}
void MainHandlers::OnStartStopClicked() {}
void MainHandlers::OnFetchCurrentClicked() {}
void MainHandlers::OnClearClicked() {}
void MainHandlers::OnCaptureListDoubleClicked() {}

}  // namespace vantrel
