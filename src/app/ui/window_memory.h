#pragma once

#include <QObject>
#include <QSettings>
#include <QString>

class QCompleter;
class QStringListModel;

namespace vantrel {

class DeviceCombo;
class MainHandlers;
class MainWindow;

// What the window remembers between runs, in the user's config folder
// (Qt settings, an INI file): the last renderer chosen (chosen again when it
// reappears), the recent addresses (offered by the address box, newest
// first, at most 20; Delete removes the highlighted one), the push options
// (the relay step; request headers per host) and the window's place. User-interface thread only.
class PlayerWindow;

class WindowMemory : public QObject {
public:
    static constexpr int kMaxRecentAddresses = 20;

    // `settingsPath`: the INI file; empty: $XDG_CONFIG_HOME/vantrel/vantrel.conf.
    WindowMemory(MainWindow& window, DeviceCombo& combo, MainHandlers& handlers,
                 const QString& settingsPath = {});

    // Puts the window where it was and arms the address box and the device box.
    void Restore();
    // Keeps the window's place; called when it closes.
    void SaveGeometry();
    // The player window: its place, its speed and 本机播放 as they were;
    // each kept when changed. Before Restore.
    void RememberPlayer(PlayerWindow& player);
    QStringList RecentAddresses() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Remember(const QString& address);
    // "推送选项…": the dialog, and what it says kept (the step and burning
    // subtitles in for every push, the headers for the address's host, the
    // subtitle for the address typed, this run only).
    void EditPushOptions();
    void OfferRecent();

    MainWindow& window_;
    DeviceCombo& combo_;
    MainHandlers& handlers_;
    PlayerWindow* player_ = nullptr;
    QSettings settings_;
    QStringListModel* recent_ = nullptr;
    QCompleter* completer_ = nullptr;
    // The subtitle chosen in "推送选项…" ("none", "file:PATH", "stream:N";
    // empty: the film's own beside it), for the address it was chosen for.
    QString subtitleFor_;
    QString subtitle_;
};

// The settings file the program uses.
QString DefaultSettingsPath();

}  // namespace vantrel
