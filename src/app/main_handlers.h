#pragma once

#include <functional>

#include "app/app_state.h"
#include "app/main_view.h"

namespace vantrel {

// What the window's controls do. One method per event; the window calls them
// on the user-interface thread and knows nothing of what they do.
class MainHandlers {
public:
    MainHandlers(AppState& state, MainView& view) : state_(state), view_(view) {}

    // "N": empty the device combo box, then search again.
    void OnRediscoverClicked();
    // "推入": push the address box's text to the selected renderer.
    void OnPushClicked();
    // "打开本地文件": choose a file, publish it and push it.
    void OnOpenFileClicked();
    // "启动"/"停止": start or stop the emulated renderer.
    void OnStartStopClicked();
    // "主动获取": list what the selected renderer is playing.
    void OnFetchCurrentClicked();
    // "清空": empty the capture list and restart its numbering.
    void OnClearClicked();
    // Double-click on the capture list: copy the selected address.
    void OnCaptureListDoubleClicked();

    // Set when the SSDP engine exists: empties the registry and searches.
    std::function<void()> rediscover;

private:
    [[maybe_unused]] AppState& state_;
    MainView& view_;
};

}  // namespace vantrel
