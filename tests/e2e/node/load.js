// A controller that finds its renderer by searching for MediaRenderer:1 with
// node-ssdp, then loads MEDIA_URL with upnp-mediarenderer-client (which asks
// ConnectionManager for the accepted formats first).
//   node load.js FRIENDLY_NAME_UUID MEDIA_URL CONTENT_TYPE
const {Client: SsdpClient} = require('node-ssdp');
const MediaRendererClient = require('upnp-mediarenderer-client');

const [uuid, mediaUrl, contentType] = process.argv.slice(2);
const ssdp = new SsdpClient();
let loading = false;
ssdp.on('response', (headers) => {
  if (loading || !String(headers.USN || '').startsWith(uuid)) return;
  if (headers.ST !== 'urn:schemas-upnp-org:device:MediaRenderer:1') {
    console.error('answer with ST', headers.ST);
    return;
  }
  loading = true;
  const client = new MediaRendererClient(headers.LOCATION);
  client.load(mediaUrl, {autoplay: true, contentType: contentType, metadata: {title: 'e2e', type: 'video'}},
      (error) => {
        if (error) {
          console.error('load failed:', error.message);
          process.exit(1);
        }
        console.log('loaded');
        process.exit(0);
      });
});
ssdp.search('urn:schemas-upnp-org:device:MediaRenderer:1');
setTimeout(() => {
  console.error(loading ? 'load timed out' : 'no renderer answered');
  process.exit(1);
}, 15000);
