/*
 * Keeps the window's choices between runs in an INI settings file, and lets later pushes use them.
 * The constructor hooks the handlers: each pushed address joins the recent list, and pushOptions
 * copies the settings into a lookup for one address. Restore applies what was stored and connects
 * the widgets that write changes back. It must run before the key filter, since that filter uses
 * the completer it creates. RememberPlayer adds the player window later, and SaveGeometry flushes
 * on demand. The subtitle choice stays in memory only, tied to one address.
 */
#include "app/ui/window_memory.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QStringListModel>

#include <cstdlib>
#include <map>

#include "app/ui/main_window.h"
#include "app/ui/player_window.h"
#include "app/ui/push_options_dialog.h"
#include "app/window/device_combo.h"
#include "app/window/main_handlers.h"
#include "platform/url_parts.h"
#include "session/media_push.h"
#include "session/push_input.h"

namespace vantrel {
namespace {

constexpr const char* kLastRenderer = "lastRenderer";
constexpr const char* kRecentAddresses = "recentAddresses";
constexpr const char* kGeometry = "geometry";
constexpr const char* kInterface = "interface";
constexpr const char* kRelay = "relay";
constexpr const char* kBurnSubtitle = "burnSubtitle";
constexpr const char* kHeadersGroup = "headers";
constexpr const char* kPlayHere = "playHere";
constexpr const char* kPlayerGeometry = "playerGeometry";
constexpr const char* kPlayerSpeed = "playerSpeed";
constexpr const char* kRecordEveryCast = "recordEveryCast";

// The key request headers are kept under: the address's host, any case.
QString HeadersKey(const std::string& address) {
    // Without a scheme there is no host to key on; the empty key tells EditPushOptions to neither
    // show nor store headers.
    if (address.find("://") == std::string::npos) return {};
    return QStringLiteral("%1/%2").arg(QString::fromUtf8(kHeadersGroup),
                                       QString::fromStdString(UrlHost(address, false)));
}

}  // namespace

QString DefaultSettingsPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/vantrel/vantrel.conf");
}

WindowMemory::WindowMemory(MainWindow& window, DeviceCombo& combo, MainHandlers& handlers,
                           const QString& settingsPath)
    : QObject(&window),
      window_(window),
      combo_(combo),
      handlers_(handlers),
      settings_(settingsPath.isEmpty() ? DefaultSettingsPath() : settingsPath,
                QSettings::IniFormat) {
    handlers.onAddressPushed = [this](const std::string& address) {
        Remember(QString::fromStdString(address));
    };
    // Everything is read here, on the settings' thread; the returned lookup uses only its copies,
    // so a later edit reaches pushes only through the next pushOptions call.
    handlers.pushOptions = [this] {
        // Copies of what is kept now: the lookup may run on 转推's thread,
        // and the settings belong to this one.
        const std::optional<RelayStep> relay =
            ReadRelayStep(settings_.value(kRelay).toString().toStdString());
        std::map<std::string, std::vector<std::string>> headers;
        settings_.beginGroup(kHeadersGroup);
        for (const QString& host : settings_.childKeys()) {
            // Header text that cannot be read gives that host an empty list rather than dropping
            // it.
            headers[host.toStdString()] =
                ReadHeaderLines(settings_.value(host).toString().toStdString())
                    .value_or(std::vector<std::string>{});
        }
        settings_.endGroup();
        const bool burn = settings_.value(kBurnSubtitle, false).toBool();
        const std::string subtitleFor = subtitleFor_.toStdString();
        const std::string subtitle = subtitle_.toStdString();
        return [relay, headers, burn, subtitleFor, subtitle](const std::string& address) {
            PushOptions options;
            options.relay = relay;
            options.burnSubtitle = burn;
            if (address.find("://") != std::string::npos) {
                const auto kept = headers.find(UrlHost(address, false));
                if (kept != headers.end()) options.headers = kept->second;
            }
            // The dialog's subtitle applies only to the exact address it was chosen for: "none"
            // forbids subtitles, "file:/a.srt" gives path "/a.srt", "stream:2" gives stream 2
            // (atoi gives 0 for non-digits).
            if (address == subtitleFor) {
                options.noSubtitle = subtitle == "none";
                if (subtitle.starts_with("file:")) options.subtitle = subtitle.substr(5);
                if (subtitle.starts_with("stream:"))
                    options.subtitleStream = std::atoi(subtitle.c_str() + 7);
            }
            return options;
        };
    };
}

void WindowMemory::Restore() {
    const QByteArray geometry = settings_.value(kGeometry).toByteArray();
    // An empty value on the first run keeps Qt's default placement.
    if (!geometry.isEmpty()) window_.restoreGeometry(geometry);

    combo_.SetPreferred(settings_.value(kLastRenderer).toString().toStdString());
    // The renderer the user chooses is the one to prefer next time; the
    // first item selected by itself, or an emptied list, changes nothing.
    connect(window_.DeviceCombo(), &QComboBox::activated, this, [this] {
        const QVariant value = window_.DeviceCombo()->currentData();
        if (!value.isValid()) return;
        const std::string uuid = combo_.UuidOf(value.toInt());
        if (uuid.empty()) return;
        combo_.SetPreferred(uuid);
        settings_.setValue(kLastRenderer, QString::fromStdString(uuid));
    });

    // The interface chosen last, while the machine still has it; "自动" else.
    QComboBox* interfaces = window_.InterfaceCombo();
    const int chosen = interfaces->findData(settings_.value(kInterface).toString());
    // findData gives -1 when the stored interface is gone; requiring more than 0 also leaves the
    // first entry as it is.
    if (chosen > 0) interfaces->setCurrentIndex(chosen);
    connect(interfaces, &QComboBox::activated, this, [this, interfaces] {
        settings_.setValue(kInterface, interfaces->currentData().toString());
    });

    connect(window_.PushOptionsButton(), &QPushButton::clicked, this,
            [this] { EditPushOptions(); });

    // 本机播放 as it was left.
    if (settings_.value(kPlayHere, false).toBool()) {
        window_.PlayHereBox()->setChecked(true);
        // The handler is called by hand because setChecked does not emit clicked, the only signal
        // connected below.
        handlers_.OnPlayHereToggled(true);
    }
    connect(window_.PlayHereBox(), &QCheckBox::clicked, this,
            [this](bool checked) { settings_.setValue(kPlayHere, checked); });
    // "自动录制新投屏" as it was left.
    if (settings_.value(kRecordEveryCast, false).toBool()) {
        // The handler is called by hand, and the callback is set only afterwards, so restoring
        // never writes the value back.
        window_.SetRecordsEveryCast(true);
        handlers_.OnAutoRecordToggled(true);
    }
    window_.onRecordEveryCastToggled = [this](bool on) {
        settings_.setValue(kRecordEveryCast, on);
    };

    recent_ = new QStringListModel(settings_.value(kRecentAddresses).toStringList(), this);
    completer_ = new QCompleter(recent_, this);
    completer_->setCaseSensitivity(Qt::CaseInsensitive);
    // MatchContains with any case: typing "tv" offers every recent address containing "TV"
    // anywhere.
    completer_->setFilterMode(Qt::MatchContains);
    window_.AddressEdit()->setCompleter(completer_);
    // The filter takes Down on the address box and Delete in the popup.
    window_.AddressEdit()->installEventFilter(this);
    completer_->popup()->installEventFilter(this);
}

void WindowMemory::EditPushOptions() {
    const std::string address = window_.AddressEdit()->text().trimmed().toStdString();
    const QString key = HeadersKey(address);
    const QString host =
        key.isEmpty() ? QString() : QString::fromStdString(UrlHost(address, false));
    // The subtitle belongs to the film or address as a push reads it.
    const PushInput input = ReadPushInput(address);
    // A refused address gives empty media, so a subtitle kept for a real film is not shown for it.
    const QString media = input.kind == PushInput::Kind::Refused
                              ? QString()
                              : QString::fromStdString(input.value);
    const bool file = input.kind == PushInput::Kind::File;
    PushOptionsDialog dialog(&window_, settings_.value(kRelay).toString(), host,
                             key.isEmpty() ? QString() : settings_.value(key).toString(),
                             media == subtitleFor_ ? subtitle_ : QString(),
                             settings_.value(kBurnSubtitle, false).toBool(),
                             file ? media : QString());
    if (dialog.exec() != QDialog::Accepted) return;
    settings_.setValue(kRelay, dialog.Relay());
    settings_.setValue(kBurnSubtitle, dialog.BurnSubtitle());
    // Accepting binds the subtitle to this media and replaces any choice made for another one,
    // even when media is empty.
    subtitleFor_ = media;
    subtitle_ = dialog.Subtitle();
    if (key.isEmpty()) return;
    // Blank headers remove the key, so pushOptions no longer lists that host.
    if (dialog.Headers().trimmed().isEmpty()) {
        settings_.remove(key);
    } else {
        settings_.setValue(key, dialog.Headers());
    }
}

QStringList WindowMemory::RecentAddresses() const {
    return recent_ ? recent_->stringList() : QStringList();
}

void WindowMemory::SaveGeometry() {
    settings_.setValue(kGeometry, window_.saveGeometry());
    // A hidden player's place was already stored by eventFilter when it was hidden.
    if (player_ && player_->isVisible())
        settings_.setValue(kPlayerGeometry, player_->saveGeometry());
    // sync writes the file now instead of waiting for QSettings to do it later.
    settings_.sync();
}

void WindowMemory::RememberPlayer(PlayerWindow& player) {
    player_ = &player;
    const QByteArray geometry = settings_.value(kPlayerGeometry).toByteArray();
    if (!geometry.isEmpty()) player.restoreGeometry(geometry);
    // The stored speed (1.0 when none) passes through PlayerSpeedWithin before the player and the
    // handlers get it.
    const double speed = PlayerSpeedWithin(settings_.value(kPlayerSpeed, 1.0).toDouble());
    player.SetSpeed(speed);
    handlers_.SetPlayerSpeed(speed);
    player.onSpeedChosen = [this](double chosen) {
        handlers_.SetPlayerSpeed(chosen);
        // Stores what the handlers kept, not the raw choice, so the saved value is the accepted
        // one.
        settings_.setValue(kPlayerSpeed, handlers_.PlayerSpeed());
    };
    // Watched for Hide events, where its place is saved.
    player.installEventFilter(this);
}

void WindowMemory::Remember(const QString& address) {
    if (!recent_) return;
    QStringList addresses = recent_->stringList();
    // Moves the address to the front without duplicates, then trims: remembering b in [a, b, c]
    // gives [b, a, c].
    addresses.removeAll(address);
    addresses.prepend(address);
    while (addresses.size() > kMaxRecentAddresses) addresses.removeLast();
    recent_->setStringList(addresses);
    settings_.setValue(kRecentAddresses, addresses);
}

// Down in the address box offers every recent address, whatever is typed.
void WindowMemory::OfferRecent() {
    completer_->setCompletionPrefix(window_.AddressEdit()->text());
    // When nothing matches the typed text, the prefix is cleared so the popup lists every recent
    // address.
    if (completer_->completionCount() == 0) completer_->setCompletionPrefix(QString());
    completer_->complete();
}

bool WindowMemory::eventFilter(QObject* watched, QEvent* event) {
    // The player's place, each time it is put away.
    if (player_ && watched == player_ && event->type() == QEvent::Hide && !player_->isFullScreen())
        settings_.setValue(kPlayerGeometry, player_->saveGeometry());
    // Any event other than a key press passes through untouched.
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (watched == window_.AddressEdit() && key->key() == Qt::Key_Down &&
        !completer_->popup()->isVisible()) {
        OfferRecent();
        // Consumed, so the line edit does not handle the Down itself.
        return true;
    }
    if (watched == completer_->popup() && key->key() == Qt::Key_Delete) {
        // Delete forgets the highlighted address.
        const QModelIndex current = completer_->popup()->currentIndex();
        // With nothing highlighted, Delete goes on to the popup.
        if (!current.isValid()) return false;
        QStringList addresses = recent_->stringList();
        addresses.removeAll(current.data().toString());
        recent_->setStringList(addresses);
        settings_.setValue(kRecentAddresses, addresses);
        // Reopens the popup over the shortened list.
        OfferRecent();
        return true;
    }
    return false;
}

}  // namespace vantrel
