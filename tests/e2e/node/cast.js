// A phone-style controller: casts MEDIA_URL to the renderer described at
// DESCRIPTION_URL with SetAVTransportURI, through upnp-device-client.
//   node cast.js DESCRIPTION_URL MEDIA_URL
const DeviceClient = require('upnp-device-client');

const [descriptionUrl, mediaUrl] = process.argv.slice(2);
const client = new DeviceClient(descriptionUrl);
client.callAction('AVTransport', 'SetAVTransportURI',
    {InstanceID: 0, CurrentURI: mediaUrl, CurrentURIMetaData: ''}, (error, result) => {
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
