#pragma once

#include <string_view>

namespace vantrel::soap {

// The request body of every action: eight lines joined by CR LF, none after
// the last, 281 characters. [deviceType] is the service type, [action] the
// action name, [xmldata] the argument elements.
inline constexpr std::string_view kEnvelopeTemplate =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
    "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">\r\n"
    "  <s:Body>\r\n"
    "    <u:[action] xmlns:u=\"[deviceType]\">\r\n"
    "      [xmldata]\r\n"
    "    </u:[action]>\r\n"
    "  </s:Body>\r\n"
    "</s:Envelope>";

// The extra request headers of every action: three lines joined by CR LF,
// none after the last, 119 characters. [type] is the service type, [fs] the
// action name.
inline constexpr std::string_view kHeaderTemplate =
    "SOAPAction: \"[type]#[fs]\"\r\n"
    "User-Agent: UPnP/1.0 DLNADOC/1.50 Platinum/1.0.5.13\r\n"
    "Content-Type: text/xml; charset=\"utf-8\"";

}  // namespace vantrel::soap
