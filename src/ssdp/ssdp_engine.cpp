#include "ssdp/ssdp_engine.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "platform/limits.h"
#include "ssdp/header_map.h"
#include "ssdp/ssdp_messages.h"

namespace vantrel {
namespace {

// When the follow-up searches go out after the first: soon, so that a device
// that honours MX 1 is listed within about a second, and once more, so that
// one lost datagram on Wi-Fi costs nothing.
constexpr std::chrono::milliseconds kFollowUpDelays[] = {std::chrono::milliseconds(100),
                                                         std::chrono::milliseconds(600)};

bool SameInterface(const NetworkInterface& a, const NetworkInterface& b) {
    return a.index == b.index && a.address == b.address;
}

bool HasIndex(const std::vector<NetworkInterface>& interfaces, int index) {
    return std::any_of(
        interfaces.begin(), interfaces.end(),
        [index](const NetworkInterface& interface) { return interface.index == index; });
}

// The entries of `from` that `other` does not hold.
std::vector<NetworkInterface> Without(const std::vector<NetworkInterface>& from,
                                      const std::vector<NetworkInterface>& other) {
    std::vector<NetworkInterface> rest;
    for (const NetworkInterface& interface : from) {
        if (std::none_of(other.begin(), other.end(), [&](const NetworkInterface& candidate) {
                return SameInterface(interface, candidate);
            })) {
            rest.push_back(interface);
        }
    }
    return rest;
}

std::vector<std::string> AddressesOf(const std::vector<NetworkInterface>& interfaces) {
    std::vector<std::string> addresses;
    for (const NetworkInterface& interface : interfaces) addresses.push_back(interface.address);
    return addresses;
}

}  // namespace

bool SsdpEngine::Start(Hooks hooks) {
    Stop();
    hooks_ = std::move(hooks);
    // Listening to the kernel first: no change between the listing below
    // and the receive thread's first wait goes unheard. Without it (a
    // kernel that refuses), the network of the start is all there is.
    changes_.Open();
    if (!socket_.Open({}, ssdp::kPort, true, std::string(ssdp::kMulticastGroup))) {
        changes_.Close();
        return false;
    }
    {
        std::lock_guard lock(sendMutex_);
        interfaces_.clear();
    }
    // The socket joined everywhere it could; with an interface chosen, the
    // others are not listened on either.
    if (!chosenInterface_.empty()) {
        for (const NetworkInterface& interface : ListNetworkInterfaces())
            if (interface.name != chosenInterface_) socket_.LeaveOn(interface.index);
    }
    SyncInterfaces();
    thread_ = std::thread([this] { ReceiveLoop(); });
    {
        std::lock_guard lock(searchMutex_);
        searching_ = true;
    }
    searcher_ = std::thread([this] { SearchLoop(); });
    return true;
}

bool SsdpEngine::SendSearchFor(std::string_view target) {
    return Multicast({ssdp::FollowUpSearch(target)});
}

int SsdpEngine::Observe(Observer observer) {
    std::lock_guard lock(observersMutex_);
    observers_.emplace(++nextObserver_, std::move(observer));
    return nextObserver_;
}

void SsdpEngine::StopObserving(int key) {
    std::lock_guard lock(observersMutex_);  // waits for a call under way
    observers_.erase(key);
}

bool SsdpEngine::HasNetwork() {
    std::lock_guard lock(sendMutex_);
    return !interfaces_.empty() || (chosenInterface_.empty() && socket_.JoinedAtOpen());
}

std::vector<NetworkInterface> SsdpEngine::Interfaces() {
    std::lock_guard lock(sendMutex_);
    return interfaces_;
}

SsdpEngine::InterfaceChange SsdpEngine::SyncInterfaces() {
    InterfaceChange change;
    for (NetworkInterface& interface : ListNetworkInterfaces()) {
        if (CanSearchFrom(interface) && interface.index > 0 &&
            (chosenInterface_.empty() || interface.name == chosenInterface_)) {
            change.now.push_back(std::move(interface));
        }
    }
    std::lock_guard lock(sendMutex_);
    change.gained = Without(change.now, interfaces_);
    change.lost = Without(interfaces_, change.now);
    // Membership is per interface, whatever its addresses.
    for (const NetworkInterface& interface : change.gained)
        if (!HasIndex(interfaces_, interface.index)) socket_.JoinOn(interface.index);
    for (const NetworkInterface& interface : change.lost)
        if (!HasIndex(change.now, interface.index)) socket_.LeaveOn(interface.index);
    interfaces_ = change.now;
    return change;
}

void SsdpEngine::FollowInterfaces() {
    const InterfaceChange change = SyncInterfaces();
    if (change.gained.empty() && change.lost.empty()) return;
    if (!change.gained.empty()) Search(AddressesOf(change.gained));
    if (hooks_.onInterfacesChanged) hooks_.onInterfacesChanged(change);
}

bool SsdpEngine::Multicast(const std::vector<std::string>& datagrams,
                           const std::vector<std::string>& from) {
    const std::string group(ssdp::kMulticastGroup);
    std::lock_guard lock(sendMutex_);
    // A search out of the default route's interface only never reaches the
    // home network while a VPN holds that route, or behind a second card.
    std::vector<std::string> interfaces = from.empty() ? AddressesOf(interfaces_) : from;
    if (interfaces.empty() && chosenInterface_.empty())
        interfaces.emplace_back("0.0.0.0");  // the default one
    bool sent = false;
    for (const std::string& address : interfaces) {
        if (!socket_.SetMulticastInterface(address)) continue;
        for (const std::string& datagram : datagrams)
            sent = socket_.SendTo(datagram, group, ssdp::kPort) || sent;
    }
    return sent;
}

bool SsdpEngine::SendSearch() {
    return Search({});
}

bool SsdpEngine::Search(const std::vector<std::string>& from) {
    const bool sent = Multicast({std::string(ssdp::kSearchRequest)}, from);
    {
        std::lock_guard lock(searchMutex_);
        if (!searching_) return sent;
        const auto now = std::chrono::steady_clock::now();
        // A new search everywhere starts the follow-ups over; one out of a
        // new interface adds its own.
        if (from.empty()) followUps_.clear();
        for (const auto delay : kFollowUpDelays) {
            FollowUp followUp{now + delay, from};
            const auto place = std::upper_bound(
                followUps_.begin(), followUps_.end(), followUp.due,
                [](const auto due, const FollowUp& other) { return due < other.due; });
            followUps_.insert(place, std::move(followUp));
        }
    }
    searchWake_.notify_all();
    return sent;
}

void SsdpEngine::SearchLoop() {
    using Clock = std::chrono::steady_clock;
    std::unique_lock lock(searchMutex_);
    while (searching_) {
        const auto answer = std::min_element(
            pendingAnswers_.begin(), pendingAnswers_.end(),
            [](const PendingAnswer& a, const PendingAnswer& b) { return a.due < b.due; });
        std::optional<Clock::time_point> due;
        if (!followUps_.empty()) due = followUps_.front().due;
        if (answer != pendingAnswers_.end() && (!due || answer->due < *due)) due = answer->due;
        if (!due) {
            searchWake_.wait(lock);
            continue;
        }
        if (Clock::now() < *due) {
            searchWake_.wait_until(lock, *due);
            continue;
        }
        if (answer != pendingAnswers_.end() && answer->due == *due) {
            const PendingAnswer sending = std::move(*answer);
            pendingAnswers_.erase(answer);
            lock.unlock();
            SendAnswer(sending);
            lock.lock();
            continue;
        }
        const FollowUp followUp = std::move(followUps_.front());
        followUps_.pop_front();
        lock.unlock();
        std::vector<std::string> searches;
        for (std::string_view target : ssdp::kFollowUpSearchTargets)
            searches.push_back(ssdp::FollowUpSearch(target));
        Multicast(searches, followUp.from);
        lock.lock();
    }
}

std::chrono::milliseconds SsdpEngine::AnswerDelay(std::string_view mx, std::mt19937& random) {
    // No MX, or one that is no number: answered within a moment all the same
    // (some controllers leave it out), never at once.
    int seconds = 0;
    const auto [end, error] = std::from_chars(mx.data(), mx.data() + mx.size(), seconds);
    const auto cap =
        std::chrono::duration_cast<std::chrono::milliseconds>(limits::kMaxSearchAnswerDelay);
    auto window = std::chrono::milliseconds(100);
    if (!mx.empty() && error == std::errc() && end == mx.data() + mx.size() && seconds > 0)
        window = std::min<std::chrono::milliseconds>(std::chrono::seconds(seconds), cap);
    return std::chrono::milliseconds(
        std::uniform_int_distribution<long long>(0, window.count())(random));
}

void SsdpEngine::Stop() {
    {
        std::lock_guard lock(searchMutex_);
        searching_ = false;
        followUps_.clear();
        pendingAnswers_.clear();
    }
    searchWake_.notify_all();
    if (searcher_.joinable()) searcher_.join();
    socket_.Close();
    if (thread_.joinable()) thread_.join();
    changes_.Close();
}

std::vector<SsdpTarget> SsdpEngine::SearchMatches(const AdvertisedDevice& device,
                                                  const std::string& target) {
    std::vector<SsdpTarget> targets = AdvertisedTargets(device);
    if (target == "ssdp:all") return targets;
    for (SsdpTarget& candidate : targets) {
        if (candidate.type == target) return {std::move(candidate)};
    }
    return {std::move(targets.front())};  // upnp:rootdevice
}

void SsdpEngine::ReceiveLoop() {
    using Status = UdpMulticastSocket::Datagram::Status;
    for (;;) {
        UdpMulticastSocket::Datagram datagram = socket_.Receive(
            UdpMulticastSocket::kNoTimeout, UdpMulticastSocket::kDefaultBufferSize, changes_.Fd());
        if (datagram.status == Status::Closed) return;
        if (datagram.status == Status::Watched) {
            if (changes_.Drain()) FollowInterfaces();
            continue;
        }
        // An empty, oversized or unreadable datagram costs only itself.
        if (datagram.status != Status::Received) continue;
        std::string text = std::move(datagram.data);
        text.resize(std::min(text.size(), text.find('\0')));
        if (text.find("M-SEARCH") != std::string::npos && hooks_.advertised &&
            hooks_.advertised()) {
            datagram.data = std::move(text);
            Answer(datagram);
            continue;
        }
        if (hooks_.onDatagram) hooks_.onDatagram(text, datagram.senderAddress);
        std::lock_guard lock(observersMutex_);
        for (const auto& [key, observer] : observers_) observer(text, datagram.senderAddress);
    }
}

void SsdpEngine::Answer(const UdpMulticastSocket::Datagram& search) {
    const std::string local =
        hooks_.pickLocalAddress ? hooks_.pickLocalAddress(search.senderAddress) : std::string();
    if (local.empty()) return;  // no address to offer: better no answer than a wrong one
    HeaderMap headers;
    headers.Parse(search.data);
    PendingAnswer answer;
    answer.address = search.senderAddress;
    answer.port = search.senderPort;
    answer.searchTarget = headers.Get("ST");
    answer.local = local;
    {
        std::lock_guard lock(searchMutex_);
        if (!searching_) return;
        // A flood of searches (one sender, or many forged ones) draws at most
        // one answer per searcher and target at a time, and a bounded number
        // in all: the answers cannot be made to multiply the flood.
        for (const PendingAnswer& pending : pendingAnswers_) {
            if (pending.address == answer.address && pending.port == answer.port &&
                pending.searchTarget == answer.searchTarget) {
                return;
            }
        }
        if (pendingAnswers_.size() >= limits::kMaxPendingSearchAnswers) return;
        answer.due = std::chrono::steady_clock::now() + AnswerDelay(headers.Get("MX"), random_);
        pendingAnswers_.push_back(std::move(answer));
    }
    searchWake_.notify_all();
}

void SsdpEngine::SendAnswer(const PendingAnswer& answer) {
    // The renderer may have stopped meanwhile.
    const std::optional<AdvertisedDevice> device =
        hooks_.advertised ? hooks_.advertised() : std::nullopt;
    if (!device) return;
    const std::string hostPort = answer.local + ":" + std::to_string(device->port);
    if (hooks_.onAnswered) hooks_.onAnswered(hostPort);
    // Controllers built on Platinum and async_upnp_client discard answers
    // whose ST is not the one they searched for: answer each target they
    // may name with its own ST and USN.
    for (const SsdpTarget& target : SearchMatches(*device, answer.searchTarget)) {
        socket_.SendTo(ssdp::SearchReply(hostPort, target.type, target.usn), answer.address,
                       answer.port);
    }
}

}  // namespace vantrel
