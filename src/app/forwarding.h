#pragma once

#include "app/app_state.h"
#include "app/capture_list.h"

namespace vantrel {

// Turns "转推" on: the casts `captures` receives go to `target`, and the
// emulated renderer's controllers command it; each outcome is kept with its
// capture and shown on its row. False when `target` is the emulated
// renderer itself.
bool StartForwarding(AppState& state, CaptureList& captures, const DeviceRecord& target);
// Turns it off; a push under way is cancelled.
void StopForwarding(AppState& state, CaptureList& captures);

}  // namespace vantrel
