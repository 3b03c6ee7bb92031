/*
 * Turns one description fetch into a device's verdict in stages. FetchOutcome maps the HTTP
 * client's result to a DescriptionFetch outcome. ReadDescription parses the body of an Ok fetch
 * and may rewrite the outcome to NotXml or NotDescription. JudgeDescription reads that final
 * outcome and the parsed devices to fill the finding's device list, listed names and verdict.
 * JudgeDevice runs the last two in that order, because JudgeDescription's switch only sees a bad
 * body once ReadDescription has rewritten the fetch.
 */
#include "diagnosis/device_verdict.h"

#include <cerrno>

#include "devices/device_description.h"
#include "platform/text_encoding.h"
#include "ssdp/udp_multicast_socket.h"

namespace vantrel {
namespace {

using Outcome = DescriptionFetch::Outcome;
using Verdict = DeviceFinding::Verdict;

// Strips a leading "uuid:" so the result compares with ownUuids, which are held without it. For
// example, "uuid:abc" gives "abc". A UDN without the prefix comes back unchanged, so an empty UDN
// stays empty.
std::string UuidOf(const std::string& udn) {
    return udn.starts_with("uuid:") ? udn.substr(5) : udn;
}

}  // namespace

DescriptionFetch FetchOutcome(const HttpOutcome& outcome, int milliseconds) {
    DescriptionFetch fetch;
    fetch.status = outcome.status;
    fetch.milliseconds = milliseconds;
    // Only a nonzero system error gets text; for an answer at the HTTP level, error stays empty.
    if (outcome.systemError != 0) fetch.error = SystemErrorText(outcome.systemError);
    switch (outcome.failure) {
        case HttpOutcome::Failure::None:
            // Any answer counts as fetched, but only a status from 200 to 299 is Ok: a 204 is Ok,
            // while a 301 or a 404 is HttpError.
            fetch.outcome =
                outcome.status >= 200 && outcome.status < 300 ? Outcome::Ok : Outcome::HttpError;
            break;
        case HttpOutcome::Failure::Unreachable:
            // Only ECONNREFUSED splits off as Refused; any other errno, or none, stays
            // Unreachable.
            fetch.outcome =
                outcome.systemError == ECONNREFUSED ? Outcome::Refused : Outcome::Unreachable;
            break;
        case HttpOutcome::Failure::TimedOut:
            fetch.outcome = Outcome::TimedOut;
            break;
        case HttpOutcome::Failure::TooLarge:
            fetch.outcome = Outcome::TooLarge;
            break;
        case HttpOutcome::Failure::Cancelled:
            fetch.outcome = Outcome::Cancelled;
            break;
        // Other has no outcome of its own and is reported as Unreachable, which JudgeDescription's
        // default branch turns into DescriptionUnreachable.
        case HttpOutcome::Failure::Other:
            fetch.outcome = Outcome::Unreachable;
            break;
    }
    return fetch;
}

DeviceDescription ReadDescription(DescriptionFetch& fetch, std::string_view body) {
    DeviceDescription description;
    // Only an Ok fetch has a body worth parsing. Any other fetch gets an empty description, and
    // its outcome is left untouched.
    if (fetch.outcome != Outcome::Ok) return description;
    description = ParseDeviceDescription(ValidUtf8UpToNul(body));
    // The order matters here. Malformed XML is NotXml even if it holds no devices; only
    // well-formed XML without devices is NotDescription.
    if (!description.wellFormed) {
        fetch.outcome = Outcome::NotXml;
    } else if (description.devices.empty()) {
        fetch.outcome = Outcome::NotDescription;
    }
    return description;
}

void JudgeDescription(DeviceFinding& device, const DeviceDescription& description,
                      const std::set<std::string>& ownUuids) {
    // These are cleared first, so judging the same finding again does not append to earlier
    // results.
    device.devices.clear();
    device.listedAs.clear();
    switch (device.fetch.outcome) {
        case Outcome::Ok:
            break;
        // NotFetched means no fetch was tried. An empty location gives NoLocation; any other
        // location was skipped as outside the local networks.
        case Outcome::NotFetched:
            device.verdict =
                device.location.empty() ? Verdict::NoLocation : Verdict::LocationNotLocal;
            return;
        case Outcome::NotXml:
        case Outcome::NotDescription:
        case Outcome::TooLarge:
            device.verdict = Verdict::DescriptionInvalid;
            return;
        // Every remaining outcome (HttpError, Refused, Unreachable, TimedOut, Cancelled) means no
        // usable body came.
        default:
            device.verdict = Verdict::DescriptionUnreachable;
            return;
    }
    bool own = false;
    for (size_t i = 0; i < description.devices.size(); ++i) {
        const DescribedDevice& described = description.devices[i];
        DescribedDeviceFinding finding;
        finding.udn = described.udn;
        finding.friendlyName = described.friendlyName;
        finding.deviceType = described.deviceType;
        for (const ServiceEntry& service : described.services)
            finding.services.push_back(service.type);
        // As discovery lists them: an embedded device needs its own UDN; a
        // root without one is known by the datagram's uuid.
        const std::string uuid = UuidOf(described.udn).empty() && i == 0 && !device.uuids.empty()
                                     ? device.uuids.front()
                                     : UuidOf(described.udn);
        // A renderer counts only with a uuid. An embedded device with an empty UDN is never one,
        // while the root (i == 0) may borrow the datagrams' first uuid.
        finding.renderer = IsRenderer(described) && !uuid.empty();
        if (finding.renderer) {
            // A renderer of this machine sets own instead of being listed. Each other renderer
            // adds its friendlyName, so a root renderer plus one embedded renderer lists two
            // names.
            if (ownUuids.count(uuid)) {
                own = true;
            } else {
                device.listedAs.push_back(described.friendlyName);
            }
        }
        device.devices.push_back(std::move(finding));
    }
    if (device.uuids.empty()) {
        // Discovery drops a datagram whose USN names no uuid, whatever it serves.
        device.listedAs.clear();
        device.verdict = Verdict::NoLocation;
    } else if (!device.listedAs.empty()) {
        device.verdict = Verdict::Listed;
    } else {
        // Own is consulted only when nothing was listed. A description with no renderer, or whose
        // renderers all lack a uuid, ends as NoAvTransport.
        device.verdict = own ? Verdict::OwnRenderer : Verdict::NoAvTransport;
    }
}

void JudgeDevice(DeviceFinding& device, std::string_view body,
                 const std::set<std::string>& ownUuids) {
    // The description is read first, so the fetch outcome JudgeDescription switches on already
    // reflects whether the body parsed.
    const DeviceDescription description = ReadDescription(device.fetch, body);
    JudgeDescription(device, description, ownUuids);
}

}  // namespace vantrel
