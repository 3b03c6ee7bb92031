#include <QApplication>
#include <QIcon>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/cli/cli_main.h"
#include "app/ui/main_window.h"
#include "app/ui/player_window.h"
#include "app/ui/qt_main_view.h"
#include "app/ui/single_instance.h"
#include "app/ui/translation.h"
#include "app/ui/window_memory.h"
#include "app/window/device_combo.h"
#include "app/window/drop_target.h"
#include "app/window/main_handlers.h"
#include "app/window/playback_handlers.h"
#include "platform/file_limit.h"
#include "session/program_diagnosis.h"
#include "session/session.h"
#include "session/startup.h"

namespace {

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// Qt aborts when no platform can open a window; say why in one line instead.
bool DisplayAvailable() {
    return IsSet("QT_QPA_PLATFORM") || IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY");
}

}  // namespace

int main(int argc, char** argv) {
    vantrel::RaiseOpenFileLimit();
    // With arguments the program runs headless and never touches Qt.
    if (argc > 1) return vantrel::RunCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (!DisplayAvailable()) {
        std::fprintf(stderr,
                     "vantrel: no display available (neither DISPLAY nor WAYLAND_DISPLAY is "
                     "set), so the window cannot open.\n");
        return 1;
    }
    QApplication application(argc, argv);
    vantrel::InstallTranslation(application);    // English under an English locale
    vantrel::InstallQtTranslation(application);  // Qt's own dialogs in the window's language
    // The desktop entry's name: docks and task switchers match the window to
    // it (Wayland's app id); its icon where the theme has none.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.vantrel.Vantrel"));
    QApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral("io.github.vantrel.Vantrel"),
                         QIcon(QStringLiteral(":/icons/io.github.vantrel.Vantrel.png"))));
    // A window runs already: bring it forward instead of opening a second one.
    vantrel::SingleInstance instance;
    if (instance.HandOver()) {
        std::fprintf(stderr, "vantrel: 窗口已在运行，已将它切换到前台\n");
        return 0;
    }

    vantrel::DropTarget dropTarget;
    vantrel::MainWindow window(dropTarget);
    vantrel::QtMainView view(window);
    vantrel::Session session(view);
    session.RememberRenderersAt(vantrel::DefaultRendererCachePath());
    vantrel::MainHandlers handlers(session, view);
    // Where casts play here; mpv draws into it from its own process.
    vantrel::PlayerWindow player([&session] { return session.Here(); });
    player.setAttribute(Qt::WA_QuitOnClose, false);
    view.AttachPlayerWindow(&player);
    vantrel::DeviceCombo deviceCombo(session.Devices(), view);
    handlers.rediscover = [&] { deviceCombo.OnEmptied(session.Rediscover()); };
    window.ConnectHandlers(handlers);
    vantrel::PlaybackHandlers playback(session, view);
    window.ConnectPlayback(playback);
    window.ConnectDiagnosis([&session] { return session.DiagnosisFor(vantrel::kDiagnosisWait); });
    vantrel::WindowMemory memory(window, deviceCombo, handlers);
    memory.RememberPlayer(player);
    memory.Restore();

    vantrel::StartupSteps steps =
        vantrel::SystemStartupSteps([] { QCoreApplication::processEvents(); });
    handlers.onDeviceAdded = [&](const std::string& uuid) { deviceCombo.Choose(uuid); };
    // A network that comes up later is searched at once.
    session.OnNetworkSearched([&] {
        view.PostToUi([&] {
            deviceCombo.OnNetworkSearched();
            window.RefreshInterfaceChoices();
        });
    });
    steps.startDiscovery = [&] {
        session.Discover({[&](int n) { deviceCombo.OnDeviceFound(n); },
                          [&](int n) { deviceCombo.OnDeviceRemoved(n); }});
        if (session.HasNetwork()) {
            deviceCombo.OnSearchStarted();
        } else {
            deviceCombo.OnNoNetwork();
        }
    };
    window.show();
    instance.Listen([&window] {
        window.showNormal();
        window.raise();
        window.activateWindow();
    });
    // Start-up runs once the window exists and is shown, so that its
    // messages appear above it.
    QTimer::singleShot(0, &window, [&] {
        view.ClearDeviceCombo();
        dropTarget.Enable([&](const std::string& paths) { handlers.OnFileDropped(paths); });
        session.Start(steps);
        // The captures of earlier runs; numbering goes on after them.
        session.OpenCaptureHistory(vantrel::DefaultCaptureHistoryPath());
        handlers.Captures().ShowHistory();
    });

    const int status = application.exec();
    memory.SaveGeometry();
    handlers.CancelWork();
    playback.Stop();  // cancels the subscriptions while the network is up
    if (window.Diagnosis()) window.Diagnosis()->Stop();  // it searches through the session
    dropTarget.Disable();
    session.Release();  // ends the player before its window goes
    player.close();
    return status;
}
