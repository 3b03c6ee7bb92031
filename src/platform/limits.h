#pragma once

#include <chrono>
#include <cstddef>

// Every bound on what the network may make this program do, in one place.
// Anyone on the LAN can send datagrams, serve descriptions and call the two
// HTTP servers; each limit says what it protects against.
namespace vantrel::limits {

// --- SSDP ---------------------------------------------------------------

// Bytes read of one datagram; the rest is cut off. SSDP messages are a few
// hundred bytes, and a fixed buffer keeps a 64 KiB datagram cheap.
inline constexpr size_t kMaxDatagramBytes = 10240;
// The kernel's receive queue of the SSDP socket: room for a burst of a few
// hundred announcements, so that a flood does not drop a renderer's answer.
inline constexpr int kSsdpSocketReceiveBytes = 1 << 20;

// An answer to a search waits a random moment within the search's MX, and
// at most this long: controllers listen for a few seconds, and the emulated
// renderer should be listed soon.
inline constexpr auto kMaxSearchAnswerDelay = std::chrono::seconds(1);
// Answers waiting for their moment; searches beyond it go unanswered until
// the queue drains, so a flood of (forged) searches draws a bounded stream.
inline constexpr size_t kMaxPendingSearchAnswers = 64;

// --- Fetching descriptions ----------------------------------------------

// Devices listed at once. Homes have a few dozen; the bound keeps a host that
// answers with endless made-up devices from growing the list (and the combo
// box) without end. Beyond it new devices wait for the next "N".
inline constexpr int kMaxListedDevices = 1024;

// Services read of one device description. Renderers list three or four;
// the bound keeps a description stuffed with entries (up to the HTTP client's
// body cap) from bloating its record and every lookup in it.
inline constexpr size_t kMaxServicesPerDevice = 64;

// Renderers remembered across runs, and so fetched at every start and "N":
// more than any home holds, few enough to fetch at once.
inline constexpr size_t kMaxRememberedRenderers = 128;

// Devices read from one description, the root and those embedded in it: a
// TV lists a handful; a hostile description cannot make the list or the walk
// grow past this.
inline constexpr size_t kMaxDevicesPerDescription = 16;

// Threads fetching descriptions: a few silent or slow locations cannot hold
// up the rest, and a flood of locations cannot start a thread each.
inline constexpr int kDescriptionFetchers = 8;
// Locations waiting for a fetcher; more are dropped until the queue drains,
// so a flood of announcements cannot grow memory. Devices announce again.
inline constexpr size_t kMaxQueuedDescriptionFetches = 256;
// Remembered renderers fetched at once, at most: the other fetchers stay free
// for the devices answering the live search, which go first.
inline constexpr int kRememberedFetchers = kDescriptionFetchers / 2;
// A remembered renderer's description may take this long: a TV on the LAN
// answers in milliseconds, and a stale or made-up entry must not hold a
// fetcher for long.
inline constexpr auto kRememberedFetchTimeout = std::chrono::milliseconds(2000);
// A location that failed is not fetched again for this long, so a flood
// naming it cannot keep the fetchers busy with it.
inline constexpr auto kFailedLocationMemory = std::chrono::seconds(60);
// Failed locations remembered at once; the memory is forgotten when full, so
// a flood of made-up locations cannot grow it.
inline constexpr size_t kMaxRememberedFailures = 4096;

// --- HTTP client ----------------------------------------------------------

// Connecting may take this long before the request fails.
inline constexpr long kHttpConnectTimeoutMs = 3000;
// A whole request, redirects included, may take this long: a silent device
// must not hang discovery or the window.
inline constexpr long kHttpRequestTimeoutMs = 10000;
// Descriptions and SOAP answers are a few kilobytes; a larger body is a
// failure, so an endless one cannot exhaust memory.
inline constexpr size_t kHttpMaxBodyBytes = 4 * 1024 * 1024;
// Cookies the process-wide store keeps; past this it is emptied. Renderers
// set none; a host answering every request with new ones cannot grow memory
// or slow each later request without end.
inline constexpr size_t kMaxStoredCookies = 300;
// Values read of one SOAP action answer. Answers carry a handful (nine for
// GetMediaInfo); a renderer answering with an endless list cannot make the
// reading grow with the square of its length.
inline constexpr size_t kMaxActionResponseValues = 64;

// --- HTTP servers (file server and emulated renderer) ---------------------

// Request bodies are SOAP envelopes of a few kilobytes; a larger one is
// refused with 413, so a client streaming an endless body gets nowhere.
inline constexpr size_t kMaxRequestBodyBytes = 2 * 1024 * 1024;
// Memory for one connection's request line and headers (and its buffers); a
// longer head is refused, so a 1 MB request line or ten thousand headers
// cost no more than this.
inline constexpr size_t kMaxRequestHeadBytes = 32 * 1024;
// Handler threads per server; a slow or idle client never occupies one,
// since each thread polls many connections and runs handlers briefly.
inline constexpr unsigned kServerThreads = 4;
// Connections per server beyond this are refused, so a flood cannot run the
// program out of descriptors.
inline constexpr unsigned kMaxServerConnections = 2048;
// Connections from one client address; more are refused, so that one host
// cannot take every connection (a TV streaming a file opens a few, a phone's
// controller a few more).
inline constexpr unsigned kMaxConnectionsPerClient = 64;
// The relay's server gives each connection a thread (its bytes come from a
// pipe or an upstream server while sent): a TV opens two or three at a time,
// so few are needed, and few keep a flood from starting threads without end.
inline constexpr unsigned kMaxStreamConnections = 32;
inline constexpr unsigned kMaxStreamConnectionsPerClient = 8;
// A connection that has not sent a whole request head within this is dropped.
inline constexpr unsigned kRequestHeadTimeoutSeconds = 5;
// Idle keep-alive connections and stalled clients are dropped after this.
inline constexpr unsigned kServerIdleTimeoutSeconds = 30;

// --- The media relay ------------------------------------------------------

// Media offered through the relay at once; the oldest is withdrawn past it.
inline constexpr size_t kMaxRelayedMedia = 16;
// Addresses one relayed playlist may name (its variants, segments, keys);
// a live playlist adds some every few seconds, and the oldest go past it.
inline constexpr size_t kMaxRelayedAddresses = 20000;
// A playlist is read whole to be rewritten; real ones are kilobytes.
inline constexpr size_t kMaxPlaylistBytes = 4 * 1024 * 1024;
// ffmpeg pipelines (remux, transcode) running at once; a TV that opens a new
// connection for each seek makes the oldest stop.
inline constexpr size_t kMaxRelayPipelines = 4;
// The upstream server and the pipeline may go silent this long before the
// relayed stream is given up as stalled.
inline constexpr auto kRelayStallTimeout = std::chrono::seconds(30);
// Connecting upstream, and the upstream answer's head, may take this long.
inline constexpr auto kRelayUpstreamHeadTimeout = std::chrono::seconds(10);

// Items one renderer's queue holds: a season, an album, a long playlist.
inline constexpr size_t kMaxQueueItems = 2000;

// A subtitle file, read or fetched whole to be converted; a film's SubRip is
// a few hundred kilobytes.
inline constexpr size_t kMaxSubtitleBytes = 4 * 1024 * 1024;

// --- Event subscriptions of the emulated renderer -------------------------

// Subscriptions held at once, and from one host: a controller that
// subscribes in a loop cannot grow the list without bound.
inline constexpr int kMaxSubscriptions = 64;
inline constexpr int kMaxSubscriptionsPerHost = 16;
// The range a requested subscription time-out is clamped to: a subscriber
// that vanishes without unsubscribing is forgotten within half an hour.
inline constexpr int kMinSubscriptionSeconds = 60;
inline constexpr int kMaxSubscriptionSeconds = 1800;
// Events waiting to be sent; the oldest goes first when subscribers are
// slower than the changes.
inline constexpr size_t kMaxQueuedEvents = 512;
// Events waiting for one subscriber: each carries the whole state, so the
// newest few say all; the oldest goes first.
inline constexpr size_t kMaxQueuedEventsPerSubscriber = 8;
// Threads delivering events; at most one delivery per host is under way, so
// hosts that do not answer hold up at most this many deliveries of others'.
inline constexpr int kEventSenders = 4;
// Longest callback address accepted; the header holding them may be four
// times as long.
inline constexpr size_t kMaxCallbackLength = 512;
// A subscriber whose callback fails this many times in a row is dropped.
inline constexpr int kMaxEventFailures = 3;
// One delivery may take this long before it counts as a failure.
inline constexpr long kEventConnectTimeoutMs = 2000;
inline constexpr long kEventRequestTimeoutMs = 5000;

// --- Watching a renderer's playback ---------------------------------------

// Properties read from one event a renderer sends us; a LastChange carries a
// few dozen, so a hostile one with millions costs no more than this many.
inline constexpr size_t kMaxEventProperties = 128;
// A NOTIFY that arrives before the answer to its SUBSCRIBE (renderers send
// the initial event at once) waits this long for its SID to be known.
inline constexpr long kEarlyEventWaitMs = 1000;

// --- Passing casts on to a real renderer ("转推") --------------------------

// A controller's action waits this long for the real renderer at most, and
// no longer than kForwardPatience into the renderer's call under way; then it
// is answered from what is known (a command as accepted and carried out in
// its turn, a question from the last answer or the emulated renderer's
// state). Waiting holds one of the server's few threads: a renderer that
// does not answer must not hold them all.
inline constexpr auto kForwardAnswerWait = std::chrono::milliseconds(1500);
inline constexpr auto kForwardPatience = std::chrono::milliseconds(300);
// A question is answered from the real renderer's last answer for this long
// (apps ask for the position every second, several at once).
inline constexpr auto kForwardAnswerFresh = std::chrono::milliseconds(1000);
// Casts and commands waiting for a renderer that does not answer; more are
// refused at once.
inline constexpr size_t kMaxQueuedForwards = 64;

// --- Captures of the sniff page -------------------------------------------

// CurrentURIMetaData read for a title, class and type: real apps send a few
// hundred bytes of DIDL-Lite; more is not read, so a controller cannot make
// each cast cost megabytes of parsing.
inline constexpr size_t kMaxCastMetadataBytes = 64 * 1024;
// A title is kept to this many bytes (cut at a character boundary): a row is
// for reading, and the history must not grow by the title.
inline constexpr size_t kMaxCaptureTitleBytes = 512;
// The User-Agent kept with a capture.
inline constexpr size_t kMaxCaptureUserAgentBytes = 256;
// An address kept with a capture: real ones are a few hundred bytes, signed
// CDN addresses a few kilobytes. A longer one is kept cut, and marked so, so
// that a controller cannot make each cast cost megabytes of memory and disk.
inline constexpr size_t kMaxCaptureAddressBytes = 16 * 1024;
// Bytes the history keeps, over all its rows; the oldest go first.
inline constexpr size_t kMaxStoredCaptureBytes = 32 * 1024 * 1024;
// Rows the history keeps; the oldest go first. Ten thousand casts are years
// of use, yet a controller flooding casts cannot fill the disk.
inline constexpr int kMaxStoredCaptures = 10000;

}  // namespace vantrel::limits
