// A phone-style controller: casts MEDIA_URL to the renderer described at
// DESCRIPTION_URL through upnp-device-client, with SetAVTransportURI (or
// SetNextAVTransportURI with --next), and with DIDL-Lite metadata when a
// title is given (and a subtitle res when a subtitle address is).
//   node cast.js DESCRIPTION_URL MEDIA_URL [TITLE [SUBTITLE_URL]] [--next]
// upnp-device-client sends Content-Length as the body's count of
// characters: a Chinese title makes the body arrive cut short.
const DeviceClient = require('upnp-device-client');

const args = process.argv.slice(2);
const next = args.includes('--next');
const [descriptionUrl, mediaUrl, title, subtitleUrl] = args.filter((a) => a !== '--next');

function escape(text) {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')
      .replace(/"/g, '&quot;');
}

let metadata = '';
if (title) {
  metadata = '<DIDL-Lite xmlns="urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/" ' +
      'xmlns:dc="http://purl.org/dc/elements/1.1/" ' +
      'xmlns:upnp="urn:schemas-upnp-org:metadata-1-0/upnp/">' +
      '<item id="0" parentID="-1" restricted="1">' +
      '<dc:title>' + escape(title) + '</dc:title>' +
      '<upnp:class>object.item.videoItem</upnp:class>' +
      '<res protocolInfo="http-get:*:video/mp4:*">' + escape(mediaUrl) + '</res>' +
      (subtitleUrl ? '<res protocolInfo="http-get:*:text/srt:*">' + escape(subtitleUrl) + '</res>' : '') +
      '</item></DIDL-Lite>';
}

const client = new DeviceClient(descriptionUrl);
const [action, params] = next
  ? ['SetNextAVTransportURI', {InstanceID: 0, NextURI: mediaUrl, NextURIMetaData: metadata}]
  : ['SetAVTransportURI', {InstanceID: 0, CurrentURI: mediaUrl, CurrentURIMetaData: metadata}];
client.callAction('AVTransport', action, params, (error, result) => {
  if (error) {
    console.error('cast failed:', error.message);
    process.exit(1);
  }
  console.log('cast accepted');
  process.exit(0);
});
setTimeout(() => {
  console.error('cast timed out');
  process.exit(1);
}, 10000);
