// A phone-style controller's other actions, through upnp-device-client:
// calls ACTION of SERVICE ("AVTransport", "RenderingControl") on the renderer
// described at DESCRIPTION_URL and prints the answer as JSON.
//   node control.js DESCRIPTION_URL SERVICE ACTION [ARGUMENTS_JSON]
const DeviceClient = require('upnp-device-client');

const [descriptionUrl, service, action, argumentsJson] = process.argv.slice(2);
const client = new DeviceClient(descriptionUrl);
const args = Object.assign({InstanceID: 0}, JSON.parse(argumentsJson || '{}'));
client.callAction(service, action, args, (error, result) => {
  if (error) {
    console.error(action + ' failed:', error.message);
    process.exit(1);
  }
  console.log(JSON.stringify(result));
  process.exit(0);
});
setTimeout(() => {
  console.error(action + ' timed out');
  process.exit(1);
}, 15000);
