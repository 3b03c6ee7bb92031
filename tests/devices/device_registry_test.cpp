/*
 * Tests the device registry and how announcements fill it. AddDeviceFromAnnouncement parses an
 * SSDP datagram, fetches the description over HTTP or through an injected function, and adds each
 * renderer found, passing the record's number to a notify callback. DeviceRegistry keeps numbers
 * tied to uuids, decides whether a location needs fetching and hands out records whose max-age ran
 * out. AnnouncementWorkers run the same steps on background threads fed by Submit, report when
 * idle through WaitIdle, and can seed and update a RendererCache. Tests that start workers stop
 * them before the servers and caches those workers use are destroyed.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "devices/announcement.h"
#include "devices/announcement_workers.h"
#include "devices/device_registry.h"
#include "devices/renderer_cache.h"
#include "helpers/capture_server.h"
#include "helpers/listeners.h"
#include "platform/app_server.h"
#include "platform/limits.h"

namespace vantrel {
namespace {

// Reads a stored description from the fixture directory set at build time and returns the whole
// file as one string.
std::string Fixture(const std::string& name) {
    std::ifstream in(std::string(VANTREL_FIXTURE_DIR) + "/descriptions/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Serves descriptions on 127.0.0.1 and counts the requests for each path.
class DescriptionServer {
public:
    explicit DescriptionServer(std::map<std::string, std::string> documents)
        : documents_(std::move(documents)) {
        // Each request is counted under its path before the lookup, so requests for unknown paths
        // are counted too. Returning false leaves such a request to the server's other handling.
        server_.RouteOthers([this](const ServerRequest& request, ServerResponse& response) {
            std::lock_guard lock(mutex_);
            ++requests_[request.GetPath()];
            auto document = documents_.find(request.GetPath());
            if (document == documents_.end()) return false;
            response.SetHeader("Content-Type", "text/xml");
            response.WriteText(document->second);
            return true;
        });
        // Port 0 lets the system pick a free port, which Url reads back through Port().
        server_.Start(0);
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(server_.Port()) + path;
    }
    // operator[] creates a zero entry for a path never requested, so an unfetched path reads as 0.
    int Requests(const std::string& path) {
        std::lock_guard lock(mutex_);
        return requests_[path];
    }

private:
    std::map<std::string, std::string> documents_;
    std::mutex mutex_;
    std::map<std::string, int> requests_;
    AppServer server_;
};

// A search answer for the root device with the given location and USN. The tests below show the
// uuid is taken from between the uuid: prefix and the double colon.
std::string Answer(const std::string& location, const std::string& usn) {
    return "HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=1800\r\nEXT:\r\nLOCATION: " + location +
           "\r\nST: upnp:rootdevice\r\nUSN: " + usn + "\r\n\r\n";
}

// Wraps device content in a root description, adding a URLBase element only when one is given.
std::string Description(const std::string& device, const std::string& urlBase = "") {
    return "<?xml version=\"1.0\"?><root xmlns=\"urn:schemas-upnp-org:device-1-0\">" +
           (urlBase.empty() ? "" : "<URLBase>" + urlBase + "</URLBase>") + "<device>" + device +
           "</device></root>";
}

constexpr const char* kDlna =
    "<dlna:X_DLNADOC xmlns:dlna=\"urn:schemas-dlna-org:device-1-0\">DMR-1.50</dlna:X_DLNADOC>";

// A service whose control URL is a slash followed by the service type itself.
std::string Service(const std::string& type) {
    return "<service><serviceType>" + type + "</serviceType><controlURL>/" + type +
           "</controlURL></service>";
}

// What makes a device a renderer: an AVTransport service.
const std::string kAvTransport =
    "<serviceList>" + Service("urn:schemas-upnp-org:service:AVTransport:1") + "</serviceList>";

class DeviceRegistryTest : public ::testing::Test {
protected:
    // Sends one datagram through the real HTTP fetch and records each number handed to the notify
    // callback.
    void Announce(const std::string& datagram) {
        AddDeviceFromAnnouncement(registry_, datagram, [this](int n) { notified_.push_back(n); });
    }
    // A number with no record yields an empty record, so later field checks fail instead of
    // throwing.
    DeviceRecord Record(int n) { return registry_.Copy(n).value_or(DeviceRecord{}); }

    DeviceRegistry registry_;
    std::vector<int> notified_;
};

TEST_F(DeviceRegistryTest, RealPeersAreListedWhenTheyOfferAvTransport) {
    DescriptionServer peers({{"/rygel.xml", Fixture("rygel-playbin-description.xml")},
                             {"/gmr.xml", Fixture("gmediarender-description.xml")},
                             {"/minidlna.xml", Fixture("minidlna-description.xml")}});
    Announce(Answer(peers.Url("/rygel.xml"),
                    "uuid:9858061e-163c-444f-a5f5-6d4bc6d5cdc1::upnp:rootdevice"));
    Announce(Answer(peers.Url("/gmr.xml"),
                    "uuid:11111111-2222-3333-4444-555555555555::upnp:rootdevice"));
    Announce(Answer(peers.Url("/minidlna.xml"),
                    "uuid:4d696e69-444c-164e-9d41-b827eb000001::upnp:rootdevice"));

    // gmediarender carries no dlna:X_DLNADOC but plays; minidlna serves media
    // and plays nothing.
    ASSERT_EQ(registry_.Count(), 2);
    // Numbers are handed out from 1 in the order renderers are added; the media server gets none.
    EXPECT_EQ(notified_, (std::vector<int>{1, 2}));
    const DeviceRecord rygel = Record(1);
    EXPECT_EQ(rygel.uuid, "9858061e-163c-444f-a5f5-6d4bc6d5cdc1");
    EXPECT_EQ(rygel.friendlyName, "rygel-playbin-test");
    EXPECT_EQ(rygel.baseUrl, peers.Url(""));
    EXPECT_EQ(rygel.location, peers.Url("/rygel.xml"));
    ASSERT_EQ(rygel.services.size(), 3u);
    EXPECT_EQ(rygel.services[0].type, "urn:schemas-upnp-org:service:ConnectionManager:2");
    EXPECT_EQ(rygel.services[0].controlUrl, "/Control/Playbin/RygelSinkConnectionManager");
    const ServiceAddress avt = FindService(rygel, "urn:schemas-upnp-org:service:AVTransport:1");
    EXPECT_TRUE(avt.found);
    EXPECT_EQ(avt.controlPath, "/Control/Playbin/RygelAVTransport");
    EXPECT_EQ(avt.eventPath, "/Event/Playbin/RygelAVTransport");
    EXPECT_EQ(Record(2).friendlyName, "gmr-test");
    EXPECT_EQ(Record(2).uuid, "11111111-2222-3333-4444-555555555555");
    // Number 9 was never handed out, so Copy returns no value.
    EXPECT_FALSE(registry_.Copy(9).has_value());
}

TEST_F(DeviceRegistryTest, DatagramsThatAddNothing) {
    // tv is a valid renderer, but every datagram below that points at it is malformed, so it must
    // never be fetched.
    const std::string tv = Description("<friendlyName>TV</friendlyName>" + kAvTransport);
    // Each served document fails in its own way: a DLNA tag under another prefix and no services,
    // an empty tag, a top element other than root, a description cut in half, and a renderer
    // padded with 5 MiB of spaces past the body limit.
    DescriptionServer server({
        {"/tv.xml", tv},
        {"/other-prefix.xml",
         Description("<friendlyName>X</friendlyName><ns:X_DLNADOC xmlns:ns=\"urn:schemas-dlna-org:"
                     "device-1-0\">DMR-1.50</ns:X_DLNADOC>")},
        {"/empty-dlna.xml", Description("<friendlyName>X</friendlyName><dlna:X_DLNADOC/>")},
        {"/not-root.xml", "<scpd><device>" + kAvTransport + "</device></scpd>"},
        {"/broken.xml", tv.substr(0, tv.size() / 2)},
        {"/huge.xml", Description(kAvTransport + std::string(5 * 1024 * 1024, ' '))},
    });
    // fetched names the path that must be requested exactly once; nullptr means the datagram is
    // dropped before any request to this server.
    const struct {
        std::string datagram;
        const char* fetched;  // the path fetched, if any
    } cases[] = {
        // A byebye has no location: no request at all.
        {"NOTIFY * HTTP/1.1\r\nNT: upnp:rootdevice\r\nNTS: ssdp:byebye\r\nUSN: "
         "uuid:tv::upnp:rootdevice\r\n",
         nullptr},
        {"M-SEARCH * HTTP/1.1\r\nST: ssdp:all\r\n", nullptr},
        // No uuid between two colons: not even fetched.
        {Answer(server.Url("/tv.xml"), "uuid:abcd"), nullptr},
        {Answer(server.Url("/tv.xml"), "abcd"), nullptr},
        {Answer(server.Url("/other-prefix.xml"), "uuid:a1::upnp:rootdevice"), "/other-prefix.xml"},
        {Answer(server.Url("/empty-dlna.xml"), "uuid:a2::upnp:rootdevice"), "/empty-dlna.xml"},
        {Answer(server.Url("/not-root.xml"), "uuid:a3::upnp:rootdevice"), "/not-root.xml"},
        {Answer(server.Url("/broken.xml"), "uuid:a4::upnp:rootdevice"), "/broken.xml"},
        {Answer(server.Url("/huge.xml"), "uuid:a5::upnp:rootdevice"), "/huge.xml"},
        {Answer(server.Url("/missing.xml"), "uuid:a6::upnp:rootdevice"), "/missing.xml"},
        {Answer("http://127.0.0.1:1/refused.xml", "uuid:a7::upnp:rootdevice"), nullptr},
        {"", nullptr},
        {std::string("\0\0\xff\xfe", 4), nullptr},
    };
    for (const auto& c : cases) {
        Announce(c.datagram);
        if (c.fetched) {
            EXPECT_EQ(server.Requests(c.fetched), 1) << c.fetched;
        }
    }
    // None of the malformed datagrams reached the valid description.
    EXPECT_EQ(server.Requests("/tv.xml"), 0);
    EXPECT_EQ(registry_.Count(), 0);
    EXPECT_TRUE(notified_.empty());
}

TEST_F(DeviceRegistryTest, KnownDevicesAreNeitherFetchedNorAddedAgain) {
    DescriptionServer server(
        {{"/tv.xml", Description("<friendlyName>TV</friendlyName>" + kAvTransport,
                                 "http://192.168.1.5:49152/")},
         {"/box.xml", Description("<friendlyName>Box</friendlyName>" + kAvTransport)}});
    const std::string tv = Answer(server.Url("/tv.xml"), "uuid:tv-1::upnp:rootdevice");
    // The same device announced as an alive notification with a MediaRenderer USN. It shares the
    // uuid and location, so it must not cause a second fetch.
    const std::string tvAlive =
        "NOTIFY * HTTP/1.1\r\nLOCATION: " + server.Url("/tv.xml") +
        "\r\nNT: urn:schemas-upnp-org:device:MediaRenderer:1\r\n"
        "NTS: ssdp:alive\r\nUSN: uuid:tv-1::urn:schemas-upnp-org:device:MediaRenderer:1\r\n";
    Announce(tv);
    Announce(tvAlive);
    Announce(tv);
    Announce(Answer(server.Url("/box.xml"), "uuid:box-1::upnp:rootdevice"));

    // Three datagrams for one device led to one fetch and one notification.
    EXPECT_EQ(server.Requests("/tv.xml"), 1);
    EXPECT_EQ(notified_, (std::vector<int>{1, 2}));
    EXPECT_EQ(Record(1).baseUrl, "http://192.168.1.5:49152/");  // URLBase as written
    EXPECT_EQ(Record(1).services.size(), 1u);
    EXPECT_EQ(Record(2).friendlyName, "Box");

    // After emptying, the same device is a new one again.
    EXPECT_EQ(registry_.ClearForNewSearch(), 1u);
    // The announced device gets number 1 again and is the only record, so box's record did not
    // survive the clear either.
    Announce(tv);
    EXPECT_EQ(registry_.Count(), 1);
    EXPECT_EQ(notified_.back(), 1);
}

// Renderers are the devices that offer AVTransport, whether or not they
// carry dlna:X_DLNADOC, and whether they are the root device or embedded.
TEST_F(DeviceRegistryTest, RenderersAreTheDevicesOfferingAvTransport) {
    const std::string avt2 =
        "<serviceList>" + Service("urn:schemas-upnp-org:service:ConnectionManager:2") +
        Service("urn:schemas-upnp-org:service:AVTransport:2") + "</serviceList>";
    const std::string server =
        "<serviceList>" + Service("urn:schemas-upnp-org:service:ContentDirectory:1") +
        Service("urn:schemas-upnp-org:service:ConnectionManager:1") + "</serviceList>";
    // Each case puts device content under one root and gives the expected records as uuid plus
    // name. Uuids appear without their uuid: prefix. A root device with no UDN still takes its
    // uuid from the USN, while an embedded device with no UDN is not listed.
    const struct {
        const char* label;
        std::string device;               // inside root/device
        std::vector<std::string> listed;  // "uuid name"
    } cases[] = {
        {"DLNA media server", "<friendlyName>NAS</friendlyName>" + std::string(kDlna) + server, {}},
        {"renderer without X_DLNADOC",
         "<friendlyName>gmr</friendlyName>" + kAvTransport,
         {"root gmr"}},
        {"AVTransport:2 only", "<friendlyName>Rygel</friendlyName>" + avt2, {"root Rygel"}},
        {"AVTransport without a version number",
         "<friendlyName>X</friendlyName><serviceList>" +
             Service("urn:schemas-upnp-org:service:AVTransport:x") + "</serviceList>",
         {}},
        {"router",
         "<friendlyName>Router</friendlyName><serviceList>" +
             Service("urn:schemas-upnp-org:service:WANIPConnection:1") + "</serviceList>",
         {}},
        {"renderer embedded in a media server",
         "<friendlyName>Box</friendlyName><UDN>uuid:root</UDN>" + server +
             "<deviceList><device><friendlyName>Box player</friendlyName><UDN>uuid:player</UDN>" +
             kAvTransport +
             "</device><device><friendlyName>Box tuner</friendlyName><UDN>uuid:tuner</UDN>"
             "</device></deviceList>",
         {"player Box player"}},
        {"root and embedded renderers, nested",
         "<friendlyName>Hub</friendlyName><UDN>uuid:root</UDN>" + kAvTransport +
             "<deviceList><device><UDN>uuid:a</UDN><deviceList><device><friendlyName>Deep"
             "</friendlyName><UDN>uuid:deep</UDN>" +
             avt2 + "</device></deviceList></device></deviceList>",
         {"root Hub", "deep Deep"}},
        {"embedded renderer without a UDN",
         "<friendlyName>Box</friendlyName><deviceList><device>" + kAvTransport +
             "</device></deviceList>",
         {}},
    };
    for (const auto& c : cases) {
        // Clear empties the registry between cases, so each case sees only its own records.
        registry_.Clear();
        const std::string description = Description(c.device);
        // No notify callback is given here, and the fourth argument replaces the HTTP fetch with a
        // function returning the description.
        AddDeviceFromAnnouncement(registry_, Answer("http://h/d.xml", "uuid:root::upnp:rootdevice"),
                                  nullptr, [&](const std::string&) { return description; });
        std::vector<std::string> listed;
        for (const DeviceRecord& record : registry_.All()) {
            listed.push_back(record.uuid + " " + record.friendlyName);
            // Every listed record, root or embedded, carries the uuid from the USN as rootUuid.
            EXPECT_EQ(record.rootUuid, "root") << c.label;
        }
        EXPECT_EQ(listed, c.listed) << c.label;
    }
    // Once an embedded renderer is listed, its root's datagrams fetch nothing.
    int fetches = 0;
    const std::string box = Description(
        "<UDN>uuid:box</UDN><deviceList><device><UDN>uuid:in-box"
        "</UDN>" +
        kAvTransport + "</device></deviceList>");
    // Three identical answers for a root whose only renderer is embedded. The first lists that
    // renderer, and the later ones need no fetch, so the counter stays at 1.
    for (int i = 0; i < 3; ++i) {
        AddDeviceFromAnnouncement(registry_,
                                  Answer("http://h/box.xml", "uuid:box::upnp:rootdevice"), nullptr,
                                  [&](const std::string&) {
                                      ++fetches;
                                      return box;
                                  });
    }
    EXPECT_EQ(fetches, 1);
}

// A host that makes up devices without end cannot grow the list past its
// bound; emptying it ("N") makes room again.
TEST_F(DeviceRegistryTest, AFullListTakesNoMoreDevices) {
    const std::string description =
        Description("<friendlyName>Made up</friendlyName>" + kAvTransport);
    // Each announcement uses a fresh made-up uuid with the same renderer description, so every one
    // would be a new device.
    auto announce = [&](int n) {
        AddDeviceFromAnnouncement(
            registry_, Answer("http://h/d.xml", "uuid:made-up-" + std::to_string(n) + "::x"),
            [this](int count) { notified_.push_back(count); },
            [&description](const std::string&) { return description; });
    };
    // One more device than the limit is announced; the last is refused and gets no notification.
    for (int n = 0; n <= limits::kMaxListedDevices; ++n) announce(n);
    EXPECT_EQ(registry_.Count(), limits::kMaxListedDevices);
    EXPECT_EQ(notified_.size(), static_cast<size_t>(limits::kMaxListedDevices));
    // After the clear, a new device is accepted again.
    registry_.ClearForNewSearch();
    announce(-1);
    EXPECT_EQ(registry_.Count(), 1);
}

// Devices that came and said byebye free their places: after a flood of
// made-up devices that left, a real one is still listed.
TEST(DeviceRegistryNumbersTest, DevicesThatLeftFreeTheirPlaces) {
    DeviceRegistry registry;
    const auto record = [](const std::string& uuid) {
        DeviceRecord r;
        r.uuid = uuid;
        r.rootUuid = uuid;
        r.location = "http://h/" + uuid;
        return r;
    };
    // Far more devices than the limit come and go. If removed devices kept their places, the list
    // would fill and the real device below would be refused.
    for (int i = 0; i < limits::kMaxListedDevices + 76; ++i) {
        const std::string fake = "fake-" + std::to_string(i);
        // Add returns a positive number for a new device, and Remove returns the numbers it freed,
        // here exactly one.
        ASSERT_GT(registry.Add(record(fake)), 0) << i;
        ASSERT_EQ(registry.Remove(fake).size(), 1u);
    }
    // An unknown uuid needs a fetch.
    EXPECT_TRUE(registry.NeedsFetch("gmr", "http://h/gmr"));
    const int number = registry.Add(record("gmr"));
    ASSERT_GT(number, 0);
    EXPECT_EQ(registry.Copy(number)->uuid, "gmr");
    EXPECT_EQ(registry.All().size(), 1u);
    EXPECT_LE(registry.Count(), limits::kMaxListedDevices);
}

// Some devices advertise a loopback location; from here it names the
// device's own machine, the datagram's sender.
TEST_F(DeviceRegistryTest, ALoopbackLocationOrUrlBaseStandsForTheSender) {
    const struct {
        const char* location;
        const char* urlBase;
        const char* sender;
        const char* fetched;
        const char* url;
    } cases[] = {
        {"http://127.0.0.1:5000/d.xml", "", "10.1.2.3", "http://10.1.2.3:5000/d.xml",
         "http://10.1.2.3:5000"},
        {"http://LOCALHOST/d.xml", "", "10.1.2.3", "http://10.1.2.3/d.xml", "http://10.1.2.3"},
        {"http://10.9.9.9:5000/d.xml", "http://127.0.1.1:6000/", "10.1.2.3",
         "http://10.9.9.9:5000/d.xml", "http://10.1.2.3:6000/"},
        {"http://10.9.9.9:5000/d.xml", "", "10.1.2.3", "http://10.9.9.9:5000/d.xml",
         "http://10.9.9.9:5000"},
        {"http://127.0.0.1:5000/d.xml", "", "", "http://127.0.0.1:5000/d.xml",
         "http://127.0.0.1:5000"},
        {"http://127.0.0.1.example:5000/d.xml", "", "10.1.2.3",
         "http://127.0.0.1.example:5000/d.xml", "http://127.0.0.1.example:5000"},
    };
    for (const auto& c : cases) {
        registry_.Clear();
        std::string fetched;
        const std::string description =
            Description("<friendlyName>TV</friendlyName>" + kAvTransport, c.urlBase);
        AddDeviceFromAnnouncement(
            registry_, Answer(c.location, "uuid:tv::x"), nullptr,
            [&](const std::string& location) {
                fetched = location;
                return description;
            },
            c.sender);
        EXPECT_EQ(fetched, c.fetched) << c.location << " from " << c.sender;
        ASSERT_EQ(registry_.Count(), 1) << c.location;
        EXPECT_EQ(Record(1).baseUrl, c.url) << c.location << " from " << c.sender;
        EXPECT_EQ(Record(1).location, c.fetched) << c.location << " from " << c.sender;
        EXPECT_EQ(Record(1).heardFrom, c.sender) << c.location;
    }
}

// The fetch workers fetch a loopback location at the sender's address: the
// description server listens on 127.0.0.1 only, so 127.0.0.9 is refused.
TEST_F(DeviceRegistryTest, WorkersFetchALoopbackLocationFromTheSender) {
    const std::string description = Description("<friendlyName>TV</friendlyName>" + kAvTransport);
    testing::CaptureServer server([&description](const std::string&) {
        return testing::CaptureServer::Answer(200, description);
    });
    const std::string port = std::to_string(server.Port());
    AnnouncementWorkers workers;
    workers.Start(registry_, {[this](int number) { notified_.push_back(number); }, {}});
    workers.Submit(Answer("http://127.0.0.9:" + port + "/d.xml", "uuid:tv::x"), "127.0.0.1");
    ASSERT_TRUE(workers.WaitIdle(std::chrono::seconds(5)));
    workers.Stop();
    ASSERT_EQ(registry_.Count(), 1);
    EXPECT_EQ(Record(1).baseUrl, "http://127.0.0.1:" + port);
    EXPECT_EQ(notified_, std::vector<int>{1});
}

// A description that fills the HTTP client's 4 MiB with service entries:
// reading it must stay quick, and the record keeps a bounded number of them,
// the first ones in order.
TEST_F(DeviceRegistryTest, AServiceListFillingTheBodyCapIsReadQuicklyAndBounded) {
    std::string services;
    services.reserve(limits::kHttpMaxBodyBytes);
    for (int i = 1; services.size() < limits::kHttpMaxBodyBytes - 4096; ++i) {
        services += "<service><serviceType>t" + std::to_string(i) + "</serviceType></service>";
    }
    const std::string description = Description(
        "<friendlyName>Many</friendlyName><serviceList>" +
        Service("urn:schemas-upnp-org:service:AVTransport:1") + services + "</serviceList>");
    const auto started = std::chrono::steady_clock::now();
    AddDeviceFromAnnouncement(registry_, Answer("http://h/d.xml", "uuid:many::x"), nullptr,
                              [&description](const std::string&) { return description; });
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    ASSERT_EQ(registry_.Count(), 1);
    const DeviceRecord record = Record(1);
    ASSERT_EQ(record.services.size(), limits::kMaxServicesPerDevice);
    EXPECT_EQ(record.services[1].type, "t1");
    EXPECT_EQ(record.services.back().type, "t" + std::to_string(limits::kMaxServicesPerDevice - 1));
}

TEST(DeviceRegistryNumbersTest, ANumberStaysWithItsDevice) {
    DeviceRegistry registry;
    auto record = [](const std::string& uuid, const std::string& location) {
        DeviceRecord r;
        r.uuid = uuid;
        r.rootUuid = uuid;
        r.location = location;
        return r;
    };
    // Numbers start at 1 and go up in the order devices are added.
    EXPECT_EQ(registry.Add(record("a", "http://a/1")), 1);
    EXPECT_EQ(registry.Add(record("b", "http://b/1")), 2);
    EXPECT_FALSE(registry.NeedsFetch("a", "http://a/1"));
    EXPECT_TRUE(registry.NeedsFetch("a", "http://a/2"));  // moved: worth a look
    // Remove returns the numbers it freed, and nothing for a uuid that is no longer listed.
    EXPECT_EQ(registry.Remove("a"), std::vector<int>{1});
    EXPECT_TRUE(registry.Remove("a").empty());
    EXPECT_FALSE(registry.Copy(1));
    EXPECT_EQ(registry.Count(), 2);  // a gap, not a shift: record 2 stays 2
    EXPECT_EQ(registry.Copy(2)->uuid, "b");
    // Once removed, the device's old location needs fetching again.
    EXPECT_TRUE(registry.NeedsFetch("a", "http://a/1"));
    EXPECT_EQ(registry.Add(record("a", "http://a/2")), 1);  // back under its number
    // Add returns 0 when it refreshes a known uuid in place instead of adding one.
    EXPECT_EQ(registry.Add(record("b", "http://b/2")), 0);  // refreshed in place
    EXPECT_EQ(registry.Copy(2)->location, "http://b/2");
    EXPECT_EQ(registry.All().size(), 2u);

    // Expiry: each device whose max-age ran out is handed out once.
    registry.Add(record("c", "http://c/1"), std::chrono::seconds(0));
    // A max-age of zero makes c due at once. TakeDue hands each due device out once, with its
    // number and location; Touch with a new max-age makes the device due again.
    const auto now = DeviceRegistry::Clock::now();
    const std::vector<DeviceRegistry::Due> due = registry.TakeDue(now);
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0].number, 3);
    EXPECT_EQ(due[0].location, "http://c/1");
    EXPECT_TRUE(registry.TakeDue(now).empty());
    registry.Touch("c", std::chrono::seconds(0));
    EXPECT_EQ(registry.TakeDue(DeviceRegistry::Clock::now()).size(), 1u);
}

// The workers keep the list true to what the network says.
class LiveListTest : public ::testing::Test {
protected:
    // Starts the workers with callbacks that log additions and removals, and an optional Lifetime
    // that sets the expiry timing.
    void Start(Lifetime lifetime = {}) {
        workers_.Start(registry_,
                       {[this](int n) { Log("added " + std::to_string(n)); },
                        [this](int n) { Log("removed " + std::to_string(n)); }},
                       lifetime);
    }
    // The callbacks run on worker threads, so mutex_ guards the event list.
    void Log(const std::string& event) {
        std::lock_guard lock(mutex_);
        events_.push_back(event);
    }
    std::vector<std::string> Events() {
        std::lock_guard lock(mutex_);
        return events_;
    }
    // Submits as if the datagram came from loopback, then waits for the workers to go idle and
    // fails if that takes over five seconds.
    void Submit(const std::string& datagram) {
        workers_.Submit(datagram, "127.0.0.1");
        ASSERT_TRUE(workers_.WaitIdle(std::chrono::seconds(5)));
    }
    static std::string Alive(const std::string& location, const std::string& uuid,
                             int maxAge = 1800) {
        return "NOTIFY * HTTP/1.1\r\nCACHE-CONTROL: max-age=" + std::to_string(maxAge) +
               "\r\nLOCATION: " + location +
               "\r\nNT: upnp:rootdevice\r\nNTS: ssdp:alive\r\nUSN: uuid:" + uuid +
               "::upnp:rootdevice\r\n\r\n";
    }
    static std::string Byebye(const std::string& uuid) {
        return "NOTIFY * HTTP/1.1\r\nNT: upnp:rootdevice\r\nNTS: ssdp:byebye\r\nUSN: uuid:" + uuid +
               "::upnp:rootdevice\r\n\r\n";
    }
    // Builds a CaptureServer reply that serves a renderer description with the given friendly name
    // for any request.
    static testing::CaptureServer::Reply Serves(const std::string& name) {
        return [name](const std::string&) {
            return testing::CaptureServer::Answer(
                200, Description("<friendlyName>" + name + "</friendlyName>" + kAvTransport));
        };
    }

    // The workers stop before the cache and the servers they use go, also
    // when an assertion ends the test early.
    struct StopFirst {
        AnnouncementWorkers& workers;
        ~StopFirst() { workers.Stop(); }
    };
    // Starts the workers with `cache` and fetches what it remembers.
    [[nodiscard]] StopFirst StartRemembering(RendererCache& cache) {
        // No removal callback is given and the default Lifetime is used. The cache pointer lets
        // the workers remember renderers, and FetchRemembered starts fetching what the cache
        // holds.
        workers_.Start(registry_, {[this](int n) { Log("added " + std::to_string(n)); }, {}}, {},
                       &cache);
        workers_.FetchRemembered();
        return StopFirst{workers_};
    }

    DeviceRegistry registry_;
    AnnouncementWorkers workers_;
    std::mutex mutex_;
    std::vector<std::string> events_;
};

TEST_F(LiveListTest, AByebyeRemovesAndANewLocationRefreshes) {
    testing::CaptureServer first(Serves("TV"));
    testing::CaptureServer moved(Serves("TV after a restart"));
    Start();
    Submit(Alive(first.Url("/d.xml"), "tv"));
    Submit(Alive(first.Url("/d.xml"), "tv"));  // known: not fetched again
    EXPECT_EQ(first.Requests().size(), 1u);
    Submit(Byebye("tv"));
    // The byebye frees number 1, and the next alive brings the device back under that same number.
    EXPECT_FALSE(registry_.Copy(1));
    Submit(Alive(first.Url("/d.xml"), "tv"));
    ASSERT_TRUE(registry_.Copy(1));
    // The TV restarts on another port: the list follows it.
    Submit(Alive(moved.Url("/d.xml"), "tv"));
    Submit(Alive(moved.Url("/d.xml"), "tv"));
    // The new location is fetched once and the record is refreshed in place, so the move logs no
    // removal or addition.
    EXPECT_EQ(moved.Requests().size(), 1u);
    EXPECT_EQ(registry_.Copy(1)->location, moved.Url("/d.xml"));
    EXPECT_EQ(registry_.Copy(1)->friendlyName, "TV after a restart");
    EXPECT_EQ(Events(), (std::vector<std::string>{"added 1", "removed 1", "added 1"}));
}

TEST_F(LiveListTest, ADeviceSilentPastItsMaxAgeIsCheckedAndRemovedWhenGone) {
    auto kept = std::make_unique<testing::CaptureServer>(Serves("Kept"));
    auto gone = std::make_unique<testing::CaptureServer>(Serves("Gone"));
    // Zero grace and one-second periods make both devices due within about a second of being
    // added.
    Lifetime quick;
    quick.grace = std::chrono::seconds(0);
    quick.shortest = std::chrono::seconds(1);
    quick.fallback = std::chrono::seconds(1);
    Start(quick);
    Submit(Alive(kept->Url("/d.xml"), "kept", 1));
    Submit(Alive(gone->Url("/d.xml"), "gone", 1));
    gone.reset();  // switched off without a byebye
    // Polls every 50 ms, for up to five seconds, until three events have been logged.
    for (int i = 0; i < 100 && Events().size() < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(Events(), (std::vector<std::string>{"added 1", "added 2", "removed 2"}));
    EXPECT_TRUE(registry_.Copy(1));
    EXPECT_GE(kept->Requests().size(), 2u);  // checked, and still there
}

TEST_F(LiveListTest, ANewSearchFetchesALocationThatFailedAgain) {
    // Until booted is set the server answers 503, like a renderer still starting. The flag is
    // atomic because the server thread reads it.
    std::atomic<bool> booted{false};
    testing::CaptureServer tv([&booted](const std::string& request) -> std::optional<std::string> {
        if (!booted) return testing::CaptureServer::Answer(503, "");
        return Serves("TV")(request);
    });
    Start();
    Submit(Alive(tv.Url("/d.xml"), "tv"));
    booted = true;
    Submit(Alive(tv.Url("/d.xml"), "tv"));
    EXPECT_EQ(tv.Requests().size(), 1u);  // the failure is remembered
    workers_.ForgetFailures();            // "N"
    // After the failures are forgotten, the same location is fetched and listed.
    Submit(Alive(tv.Url("/d.xml"), "tv"));
    EXPECT_EQ(tv.Requests().size(), 2u);
    EXPECT_EQ(Events(), std::vector<std::string>{"added 1"});
}

// A renderer seen in an earlier run is listed before any search answer; a
// remembered location that fails or serves another device lists nothing.
TEST_F(LiveListTest, RememberedRenderersAreListedBeforeAnyAnswer) {
    testing::CaptureServer tv([](const std::string&) {
        return testing::CaptureServer::Answer(
            200, Description("<friendlyName>TV</friendlyName><UDN>uuid:tv</UDN>" + kAvTransport));
    });
    testing::CaptureServer other([](const std::string&) {
        return testing::CaptureServer::Answer(
            200, Description("<friendlyName>New</friendlyName><UDN>uuid:new</UDN>" + kAvTransport));
    });
    // A directory for this process under the test temp dir, removed first so that no earlier run's
    // cache is read.
    const std::string directory =
        ::testing::TempDir() + "vantrel-remembered-" + std::to_string(::getpid());
    std::filesystem::remove_all(directory);
    RendererCache cache;
    cache.SetPath(directory + "/renderers");
    // Three remembered locations: one that refuses connections, one that serves a device with
    // another UDN, and one that serves the remembered device.
    cache.Remember("gone", "http://127.0.0.1:1/d.xml");
    cache.Remember("replaced", other.Url("/d.xml"));
    cache.Remember("tv", tv.Url("/d.xml"));
    testing::CaptureServer box(Serves("Box"));
    const StopFirst stopFirst = StartRemembering(cache);
    ASSERT_TRUE(workers_.WaitIdle(std::chrono::seconds(5)));
    // Only the renderer whose description matches its remembered uuid is listed.
    EXPECT_EQ(Events(), std::vector<std::string>{"added 1"});
    ASSERT_TRUE(registry_.Copy(1));
    EXPECT_EQ(registry_.Copy(1)->friendlyName, "TV");
    std::vector<int> misses;
    for (const RememberedRenderer& remembered : cache.Load()) misses.push_back(remembered.misses);
    EXPECT_EQ(misses, (std::vector<int>{0, 1, 1}));  // tv, replaced, gone

    // A renderer found by a search is remembered for the next start.
    Submit(Alive(box.Url("/d.xml"), "box"));
    // The renderer just found by the search comes first in what Load returns.
    EXPECT_EQ(cache.Load().front().uuid, "box");
    std::filesystem::remove_all(directory);
}

// A cache poisoned with silent made-up renderers delays nothing: the live
// answer of a renderer is fetched ahead of them and listed at once.
TEST_F(LiveListTest, SilentRememberedRenderersDelayNoLiveAnswer) {
    const testing::SilentListener silent;
    ASSERT_TRUE(silent.Valid());

    const std::string directory =
        ::testing::TempDir() + "vantrel-poisoned-" + std::to_string(::getpid());
    std::filesystem::remove_all(directory);
    RendererCache cache;
    cache.SetPath(directory + "/renderers");
    // Fills the cache up to its limit with locations on the listener that never answers.
    for (size_t i = 0; i < limits::kMaxRememberedRenderers; ++i)
        cache.Remember("fake-" + std::to_string(i), silent.Url("/" + std::to_string(i)));
    testing::CaptureServer tv(Serves("gmr-hx"));
    const StopFirst stopFirst = StartRemembering(cache);
    const auto started = std::chrono::steady_clock::now();
    // The live answer is submitted right after the remembered fetches start; the loop then polls
    // every 5 ms for up to five seconds.
    workers_.Submit(Alive(tv.Url("/d.xml"), "gmr-hx"), "127.0.0.1");
    while (registry_.All().empty() &&
           std::chrono::steady_clock::now() - started < std::chrono::seconds(5)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const auto waited = std::chrono::steady_clock::now() - started;
    ASSERT_EQ(registry_.All().size(), 1u);
    EXPECT_EQ(registry_.All()[0].friendlyName, "gmr-hx");
    // Listing within 500 ms shows that the live answer did not wait behind the remembered fetches.
    EXPECT_LT(waited, std::chrono::milliseconds(500))
        << std::chrono::duration_cast<std::chrono::milliseconds>(waited).count() << " ms";
    // Stopped here, before the directory is removed; StopFirst calls Stop again when it goes out
    // of scope.
    workers_.Stop();
    std::filesystem::remove_all(directory);
}

}  // namespace
}  // namespace vantrel
