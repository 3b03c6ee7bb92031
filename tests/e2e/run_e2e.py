#!/usr/bin/python3
"""The program against real UPnP software on a simulated home network.

Run through tests/netns/lan, which makes two network namespaces joined by a
veth pair: this script runs on the "app" host (10.77.0.1) and starts the
peers on the "tv" host (10.77.0.2) with `ip netns exec`. The lan script kills
every process in both namespaces and deletes them when this script ends,
passed or failed.

    tests/netns/lan tests/e2e/run_e2e.py BUILD_DIR
"""
import base64
import json
import math
import os
import queue
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
PEERS = os.environ.get("VANTREL_PEERS_DIR", os.path.join(HERE, "peers"))
TV = os.environ["VANTREL_TV_NETNS"]
APP_ADDRESS = "10.77.0.1"
TV_ADDRESS = "10.77.0.2"
WAIT = "6"  # seconds: devices may delay their answer up to the search's MX of 5


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def on_tv(arguments):
    return ["ip", "netns", "exec", TV] + arguments


def run(arguments, timeout=60, **kwargs):
    return subprocess.run(arguments, capture_output=True, text=True, timeout=timeout, **kwargs)


def wait_for(predicate, seconds, message):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.1)
    raise Failure(message)


def soap(control_url, action, arguments="<InstanceID>0</InstanceID>", service="AVTransport"):
    body = ('<?xml version="1.0" encoding="utf-8"?><s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/"'
            ' s:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/"><s:Body><u:%s xmlns:u="urn:'
            'schemas-upnp-org:service:%s:1">%s</u:%s></s:Body></s:Envelope>' % (action, service, arguments, action))
    request = urllib.request.Request(control_url, data=body.encode(), method="POST", headers={
        "Content-Type": 'text/xml; charset="utf-8"',
        "SOAPAction": '"urn:schemas-upnp-org:service:%s:1#%s"' % (service, action)})
    try:
        with urllib.request.urlopen(request, timeout=5) as answer:
            return answer.read().decode()
    except urllib.error.HTTPError as error:
        return error.read().decode()


def element(xml, name):
    match = re.search(r"<%s>([^<]*)</%s>" % (name, name), xml)
    return match.group(1) if match else ""


def write_tone(path, seconds=30):
    with wave.open(path, "wb") as tone:
        tone.setnchannels(1)
        tone.setsampwidth(2)
        tone.setframerate(8000)
        tone.writeframes(b"".join(struct.pack("<h", int(6000 * math.sin(i / 8))) for i in range(8000 * seconds)))


class Network:
    """The peers and the program's helpers, in one scratch folder."""

    def __init__(self, build):
        self.build = build
        self.vantrel = os.path.join(build, "vantrel")
        self.work = tempfile.mkdtemp(prefix="vantrel-e2e-")
        self.processes = []
        os.makedirs(os.path.join(self.work, "www"))
        write_tone(os.path.join(self.work, "www", "tone.wav"))
        write_tone(os.path.join(self.work, "www", "second.wav"))
        write_tone(os.path.join(self.work, "www", "gmr-tone.wav"))
        write_tone(os.path.join(self.work, "local tone.wav"))
        # A history of captures of this run alone: numbering starts at 1.
        os.environ["XDG_DATA_HOME"] = os.path.join(self.work, "data")
        self.media_log = os.path.join(self.work, "media.log")
        open(self.media_log, "w").close()

    def start(self, arguments, log, env=None, cwd=None):
        output = open(os.path.join(self.work, log), "w")
        process = subprocess.Popen(arguments, stdout=output, stderr=subprocess.STDOUT, env=env, cwd=cwd,
                                   start_new_session=True)
        self.processes.append(process)
        return process

    def start_peers(self):
        rygel_home = os.path.join(self.work, "rygel")
        os.makedirs(os.path.join(rygel_home, "config"))
        os.makedirs(os.path.join(rygel_home, "cache"))
        shutil.copy(os.path.join(PEERS, "rygel-renderer.conf"), os.path.join(rygel_home, "config", "rygel.conf"))
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}
        env.update(HOME=rygel_home, XDG_CONFIG_HOME=os.path.join(rygel_home, "config"),
                   XDG_CACHE_HOME=os.path.join(rygel_home, "cache"))
        self.start(on_tv(["rygel"]), "rygel.log", env=env)
        self.gmediarender = self.start_gmediarender()
        minidlna = os.path.join(self.work, "minidlna")
        for folder in ("media", "db", "log"):
            os.makedirs(os.path.join(minidlna, folder))
        with open(os.path.join(PEERS, "minidlna.conf")) as template:
            config = template.read()
        for key, folder in (("media_dir", "A," + os.path.join(minidlna, "media")),
                            ("db_dir", os.path.join(minidlna, "db")), ("log_dir", os.path.join(minidlna, "log"))):
            config = re.sub(r"^%s=.*$" % key, "%s=%s" % (key, folder), config, flags=re.M)
        with open(os.path.join(minidlna, "minidlna.conf"), "w") as written:
            written.write(config)
        self.start(on_tv(["minidlnad", "-f", os.path.join(minidlna, "minidlna.conf"), "-d", "-P",
                          os.path.join(minidlna, "minidlna.pid")]), "minidlna.log")
        self.start(["/usr/bin/python3", os.path.join(HERE, "media_server.py"), APP_ADDRESS, "8000",
                    os.path.join(self.work, "www"), self.media_log], "media-server.log")
        wait_for(lambda: run(on_tv(["ss", "-Hltn", "sport = :49500"])).stdout.strip(), 15, "Rygel did not start")

    def start_gmediarender(self):
        return self.start(on_tv(["gmediarender", "-I", "veth-tv", "-p", "49494", "-f", "gmr-test", "-u",
                                 "11111111-2222-3333-4444-555555555555", "--gstout-audiopipe",
                                 "fakesink sync=true", "--gstout-videosink", "fakesink", "--logfile",
                                 "stdout"]), "gmediarender.log")

    def stop(self):
        for process in self.processes:
            if process.poll() is None:
                os.killpg(process.pid, signal.SIGTERM)
        for process in self.processes:
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)

    def vantrel_run(self, *arguments, timeout=60):
        return run([self.vantrel] + list(arguments), timeout=timeout)

    def media_requests(self):
        with open(self.media_log) as log:
            return log.read().splitlines()

    def records(self):
        """The renderers as `vantrel devices --json` prints them; asked once,
        while no other instance of the program shares port 1900."""
        if not getattr(self, "listed", None):
            listing = self.vantrel_run("devices", "--wait", WAIT, "--json")
            self.listed = {}
            for line in listing.stdout.splitlines():
                record = json.loads(line)
                self.listed[record["name"]] = record
        return self.listed

    def record(self, name):
        record = self.records().get(name)
        if not record:
            raise Failure("%s not listed: %s" % (name, sorted(self.records())))
        return record

    def rygel(self):
        return self.record("rygel-playbin-test")


def av_transport_control(record, service_name="AVTransport"):
    for service in record["service"]:
        if ":service:%s:" % service_name in service["serviceType"]:
            return record["url"].rstrip("/") + "/" + service["controlURL"].lstrip("/")
    raise Failure("%s lists no %s" % (record["name"], service_name))


def seconds(text):
    match = re.match(r"(\d+):(\d\d):(\d\d)", text)
    return int(match.group(1)) * 3600 + int(match.group(2)) * 60 + int(match.group(3)) if match else -1


class Renderer:
    """What a real renderer itself says about its transport and volume."""

    def __init__(self, record):
        self.transport = av_transport_control(record)
        self.rendering = av_transport_control(record, "RenderingControl")

    def state(self):
        return element(soap(self.transport, "GetTransportInfo"), "CurrentTransportState")

    def position(self):
        return seconds(element(soap(self.transport, "GetPositionInfo"), "RelTime"))

    def volume(self):
        return element(soap(self.rendering, "GetVolume", "<InstanceID>0</InstanceID><Channel>Master</Channel>",
                            "RenderingControl"), "CurrentVolume")

    def set_volume(self, volume):
        soap(self.rendering, "SetVolume", "<InstanceID>0</InstanceID><Channel>Master</Channel>"
             "<DesiredVolume>%d</DesiredVolume>" % volume, "RenderingControl")

    def wait_state(self, wanted, after):
        wait_for(lambda: self.state() == wanted, 10, "after %s the renderer is %s, not %s" % (after, self.state(), wanted))


def scenario_discovery(net):
    listing = net.vantrel_run("devices", "--wait", WAIT)
    names = [line.split(", ")[1] for line in listing.stdout.splitlines()]
    check(listing.returncode == 0, "devices failed: " + listing.stderr)
    check("rygel-playbin-test" in names, "Rygel not listed: %s" % names)
    # gmediarender plays without carrying dlna:X_DLNADOC; minidlna serves
    # media and plays none.
    check("gmr-test" in names, "gmediarender not listed: %s" % names)
    check("minidlna-test" not in names, "minidlna (a media server) listed: %s" % names)
    window = run([os.path.join(net.build, "tests", "e2e", "e2e_window_probe"), WAIT], timeout=60)
    items = window.stdout.splitlines()
    check(sorted(items) == sorted(names), "window lists %s, command line %s" % (items, names))
    net.records()  # kept for the scenarios that run while the program holds port 1900


def scenario_push(net):
    address = "http://%s:8000/tone.wav" % APP_ADDRESS
    pushed = net.vantrel_run("push", "rygel-playbin-test", address, "--wait", WAIT)
    check(pushed.returncode == 0 and "完成" in pushed.stderr, "push: %d %s" % (pushed.returncode, pushed.stderr))
    # Rygel checks the address with HEAD before it answers, and fetches it
    # with GET once it plays.
    check(any(r.startswith("HEAD /tone.wav") for r in net.media_requests()),
          "Rygel sent no HEAD: %s" % net.media_requests())
    wait_for(lambda: any(r.startswith("GET /tone.wav") for r in net.media_requests()), 10,
             "Rygel sent no GET: %s" % net.media_requests())
    control = av_transport_control(net.rygel())
    state = wait_for(lambda: element(soap(control, "GetTransportInfo"), "CurrentTransportState") == "PLAYING",
                     10, "Rygel is not PLAYING")
    return state


def scenario_push_to_gmediarender(net):
    address = "http://%s:8000/gmr-tone.wav" % APP_ADDRESS
    pushed = net.vantrel_run("push", "gmr-test", address, "--wait", WAIT)
    check(pushed.returncode == 0 and "完成" in pushed.stderr, "push: %d %s" % (pushed.returncode, pushed.stderr))
    wait_for(lambda: any(r.startswith("GET /gmr-tone.wav") for r in net.media_requests()), 10,
             "gmediarender sent no GET: %s" % net.media_requests())
    control = av_transport_control(net.record("gmr-test"))
    wait_for(lambda: element(soap(control, "GetTransportInfo"), "CurrentTransportState") == "PLAYING",
             10, "gmediarender is not PLAYING")
    soap(control, "Stop")


def scenario_now_playing(net):
    playing = net.vantrel_run("now-playing", "rygel-playbin-test", "--wait", WAIT)
    expected = "http://%s:8000/tone.wav" % APP_ADDRESS
    check(playing.returncode == 0 and playing.stdout.strip() == expected,
          "now-playing printed %r (%s)" % (playing.stdout, playing.stderr))


def scenario_push_while_playing(net):
    """Rygel switches to the new address on SetAVTransportURI while it plays,
    then refuses Play with 701: the push must still end in 完成, truthfully."""
    control = av_transport_control(net.rygel())
    check(element(soap(control, "GetTransportInfo"), "CurrentTransportState") == "PLAYING",
          "Rygel is not playing before the second push")
    address = "http://%s:8000/second.wav" % APP_ADDRESS
    pushed = net.vantrel_run("push", "rygel-playbin-test", address, "--wait", WAIT)
    check(pushed.returncode == 0 and "完成" in pushed.stderr, "push: %d %s" % (pushed.returncode, pushed.stderr))
    check(element(soap(control, "GetMediaInfo"), "CurrentURI") == address, "Rygel does not play the new address")
    wait_for(lambda: element(soap(control, "GetTransportInfo"), "CurrentTransportState") == "PLAYING",
             10, "Rygel is not PLAYING the new address")


def scenario_control(net):
    """Pause, play, seek, volume and stop through the command line, each
    checked on the renderer's own side: Rygel, then gmediarender."""
    name = "rygel-playbin-test"
    rygel = Renderer(net.rygel())
    check(rygel.state() == "PLAYING", "Rygel is not playing before the controls")

    def vantrel(*arguments):
        done = net.vantrel_run(*(list(arguments[:2]) + ["--wait", WAIT] + list(arguments[2:])))
        check(done.returncode == 0, "%s: %d %s" % (" ".join(arguments), done.returncode, done.stderr))
        return done.stdout
    vantrel("pause", name)
    rygel.wait_state("PAUSED_PLAYBACK", "pause")
    status = json.loads(vantrel("status", name, "--json"))
    check(status["state"] == "PAUSED_PLAYBACK", "status says %s" % status)
    check(status["address"].endswith("/second.wav"), "status address %s" % status["address"])
    vantrel("play", name)
    rygel.wait_state("PLAYING", "play")
    vantrel("seek", name, "0:00:20")
    wait_for(lambda: rygel.position() >= 19, 10, "after seek Rygel is at %d s" % rygel.position())
    vantrel("volume", name, "30")
    check(rygel.volume() == "30", "Rygel's volume is %s" % rygel.volume())
    check(vantrel("volume", name).strip() == "30", "volume printed another value")
    vantrel("stop", name)
    rygel.wait_state("STOPPED", "stop")

    gmr = Renderer(net.record("gmr-test"))
    pushed = net.vantrel_run("push", "gmr-test", "http://%s:8000/gmr-tone.wav" % APP_ADDRESS, "--wait", WAIT)
    check(pushed.returncode == 0, "push to gmediarender: " + pushed.stderr)
    gmr.wait_state("PLAYING", "push")
    vantrel("pause", "gmr-test")
    gmr.wait_state("PAUSED_PLAYBACK", "pause")
    vantrel("volume", "gmr-test", "30")
    check(gmr.volume() == "30", "gmediarender's volume is %s" % gmr.volume())
    vantrel("stop", "gmr-test")
    gmr.wait_state("STOPPED", "stop")


class Lines:
    """The lines a child prints, read on a thread, taken with a time limit."""

    def __init__(self, stream):
        import queue
        import threading
        self.queue = queue.Queue()
        threading.Thread(target=lambda: [self.queue.put(line) for line in stream], daemon=True).start()

    def wait(self, predicate, seconds, message):
        import queue
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            try:
                line = self.queue.get(timeout=max(0.01, deadline - time.monotonic()))
            except queue.Empty:
                break
            if predicate(line):
                return line
        raise Failure(message)


def scenario_recovery(net):
    """status --follow recovers by itself when gmediarender is killed and
    started again (stopped, no address), and after SIGSTOP/SIGCONT."""
    address = "http://%s:8000/gmr-tone.wav" % APP_ADDRESS
    pushed = net.vantrel_run("push", "gmr-test", address, "--wait", WAIT)
    check(pushed.returncode == 0, "push to gmediarender: " + pushed.stderr)
    follow = subprocess.Popen([net.vantrel, "status", "gmr-test", "--follow", "--json", "--wait", WAIT],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    lines = Lines(follow.stdout)
    state = lambda line: json.loads(line)["state"]
    try:
        lines.wait(lambda line: state(line) == "PLAYING", 15, "follow never said PLAYING")
        os.killpg(net.gmediarender.pid, signal.SIGKILL)
        net.gmediarender.wait()
        lines.wait(lambda line: state(line) == "UNREACHABLE", 5, "no UNREACHABLE after kill -9")
        net.gmediarender = net.start_gmediarender()
        started = time.monotonic()
        line = lines.wait(lambda line: state(line) != "UNREACHABLE", 15, "the restart was not noticed")
        check(json.loads(line)["state"] == "STOPPED" and json.loads(line)["address"] == "",
              "after the restart follow says %s" % line)
        print("  restart noticed after %.1f s" % (time.monotonic() - started), flush=True)

        # Playing, it is asked for its position every second: a stop is noticed.
        pushed = net.vantrel_run("push", "gmr-test", address, "--wait", WAIT)
        check(pushed.returncode == 0, "push after the restart: " + pushed.stderr)
        lines.wait(lambda line: state(line) == "PLAYING", 15, "follow never said PLAYING again")
        os.killpg(net.gmediarender.pid, signal.SIGSTOP)
        lines.wait(lambda line: state(line) == "UNREACHABLE", 25, "no UNREACHABLE while stopped")
        os.killpg(net.gmediarender.pid, signal.SIGCONT)
        woken = time.monotonic()
        lines.wait(lambda line: state(line) != "UNREACHABLE", 20, "no recovery after SIGCONT")
        print("  SIGCONT noticed after %.1f s" % (time.monotonic() - woken), flush=True)
    finally:
        os.killpg(net.gmediarender.pid, signal.SIGCONT)
        follow.send_signal(signal.SIGINT)
        follow.communicate(timeout=10)
    check(follow.returncode == 0, "status --follow exited %s" % follow.returncode)
    wait_for(lambda: run(on_tv(["ss", "-Hltn", "sport = :49494"])).stdout.strip(), 10, "gmediarender is gone")


def scenario_window_control(net):
    """The same through the window: push, 暂停, 播放, seek, volume, 停止, the
    playback area kept current by Rygel's events."""
    rygel = Renderer(net.rygel())
    rygel.set_volume(70)
    probe = run([os.path.join(net.build, "tests", "e2e", "e2e_window_control_probe"), "rygel-playbin-test",
                 "http://%s:8000/tone.wav" % APP_ADDRESS], timeout=120)
    check(probe.returncode == 0, "window: " + probe.stdout + probe.stderr[-400:])
    for line in probe.stdout.splitlines():
        print("    window: " + line)
    check("message 完成" in probe.stdout, "no 完成 in the window: " + probe.stdout)
    check("events yes" in probe.stdout, "the window got no events from Rygel: " + probe.stdout)
    check(rygel.volume() == "30", "the window left Rygel's volume at %s" % rygel.volume())
    check(rygel.state() == "STOPPED", "the window left Rygel %s" % rygel.state())


def scenario_honest_failure(net):
    pushed = net.vantrel_run("push", "rygel-playbin-test", "http://%s:8000/missing.wav" % APP_ADDRESS,
                             "--wait", WAIT)
    check(pushed.returncode == 1, "a refused push exited %d" % pushed.returncode)
    check("推送失败：" in pushed.stderr and "UPnP错误 716" in pushed.stderr, "message: " + pushed.stderr)
    check("完成" not in pushed.stderr, "a refused push said 完成")


def scenario_publish(net):
    local = os.path.join(net.work, "local tone.wav")
    control = av_transport_control(net.rygel())
    process = subprocess.Popen([net.vantrel, "push", "rygel-playbin-test", local, "--wait", WAIT],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:

        def serving():
            info = soap(control, "GetMediaInfo")
            return element(info, "CurrentURI").startswith("http://%s:16789/1?" % APP_ADDRESS)
        wait_for(serving, 20, "Rygel does not play the published file")
        wait_for(lambda: element(soap(control, "GetTransportInfo"), "CurrentTransportState") == "PLAYING",
                 10, "Rygel is not PLAYING the published file")
        fetched = run(["ss", "-Htn", "state", "established", "( sport = :16789 )"]).stdout
        check(TV_ADDRESS in fetched, "Rygel holds no connection to the file server: %r" % fetched)
        head = urllib.request.urlopen(urllib.request.Request("http://%s:16789/1?x" % APP_ADDRESS, method="HEAD"),
                                      timeout=5)
        check(head.headers["Content-Type"] == "audio/wav", "Content-Type " + str(head.headers["Content-Type"]))
    finally:
        process.send_signal(signal.SIGTERM)
        output, errors = process.communicate(timeout=10)
    check(process.returncode == 0, "publishing push exited %d: %s" % (process.returncode, errors))
    check("完成" in errors, "no 完成: " + errors)


def scenario_relay(net):
    """An MKV of MPEG-4 video and FLAC audio, transcoded by the relay, plays
    on Rygel; the push says so, and its ffmpeg ends with it."""
    media = os.path.join(net.work, "relay-film.mkv")
    run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=30",
         "-f", "lavfi", "-i", "sine=duration=30", "-c:v", "mpeg4", "-c:a", "flac", media], timeout=120)
    control = av_transport_control(net.rygel())
    process = subprocess.Popen([net.vantrel, "push", "rygel-playbin-test", media, "--relay=transcode",
                                "--wait", WAIT], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        wait_for(lambda: "/r/" in element(soap(control, "GetMediaInfo"), "CurrentURI"), 30,
                 "Rygel was not given the relay's address")
        wait_for(lambda: element(soap(control, "GetTransportInfo"), "CurrentTransportState") == "PLAYING",
                 15, "Rygel is not PLAYING the transcoded stream")
        transcoding = run(["pgrep", "-f", "relay-film.mkv"]).stdout.split()
        check(len(transcoding) >= 1, "no ffmpeg transcodes the film")
    finally:
        process.send_signal(signal.SIGTERM)
        output, errors = process.communicate(timeout=15)
    soap(control, "Stop")
    check(process.returncode == 0, "relaying push exited %d: %s" % (process.returncode, errors))
    check("完成（已转码 MPEG-4→H.264" in errors, "the result does not say the step: " + errors)
    wait_for(lambda: not run(["pgrep", "-f", "relay-film.mkv"]).stdout.strip(), 5,
             "ffmpeg outlived its push")


def scenario_queue(net):
    """push DEVICE FOLDER: three short WAV files play in turn on gmediarender
    and on Rygel, each fetched from the file server, with the next item
    given ahead of time (no push per item), to the end."""
    folder = os.path.join(net.work, "queue")
    os.makedirs(folder, exist_ok=True)
    for name in ("q10.wav", "q2.wav", "q1.wav"):
        write_tone(os.path.join(folder, name), seconds=2)
    for renderer in ("gmr-test", "rygel-playbin-test"):
        started = time.monotonic()
        played = net.vantrel_run("push", renderer, folder, "--wait", WAIT, timeout=60)
        lines = played.stderr.splitlines()
        expected = ["队列：3 项", "▶ 1/3 q1.wav", "▶ 2/3 q2.wav", "▶ 3/3 q10.wav", "队列播放完毕"]
        check(played.returncode == 0 and lines == expected,
              "%s: the queue said %r (%d)" % (renderer, lines, played.returncode))
        took = time.monotonic() - started
        check(took < 20, "%s: the queue took %.1f s" % (renderer, took))


def renderer_udn():
    """The UDN of the emulated renderer on port 18889, as its description names it."""
    described = urllib.request.urlopen("http://%s:18889/description.xml" % APP_ADDRESS, timeout=5).read()
    found = re.search(rb"<UDN>(uuid:[^<]+)</UDN>", described)
    check(found is not None, "no UDN in the description")
    return found.group(1).decode()


def scenario_sniff(net):
    sniff = subprocess.Popen([net.vantrel, "sniff"], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        wait_for(lambda: run(["ss", "-Hltn", "sport = :18889"]).stdout.strip(), 10, "sniff does not listen")
        udn = renderer_udn()
        check(udn != "uuid:KMTZKMTZKMTZ", "the renderer announces the fixed UDN of every copy")
        found = run(on_tv(["timeout", "8", "gssdp-discover", "-i", "veth-tv", "-n", "6"]), timeout=20).stdout
        check(udn in found, "gssdp-discover did not find the renderer:\n" + found)
        description_url = "http://%s:18889/description.xml" % APP_ADDRESS
        described = run(on_tv(["curl", "-s", description_url])).stdout
        check("<friendlyName>Quorlen</friendlyName>" in described, "description: " + described[:200])
        media = "http://%s:9000/video.m3u8?id=42&token=a+b" % TV_ADDRESS
        cast = run(on_tv(["node", os.path.join(HERE, "node", "cast.js"), description_url, media]), timeout=30)
        check(cast.returncode == 0, "the controller's cast failed: " + cast.stdout + cast.stderr)
        line = sniff.stdout.readline().strip()
        check(line == "1 " + media, "sniff printed %r" % line)
        # Casts as apps send them, through the same npm client: a phone's
        # proxy address carrying the real one in base64, with a subtitle and a
        # Chinese title (the client counts characters for Content-Length, so
        # the body arrives cut short); then the next episode.
        real = "http://%s:9000/real/ep1.m3u8" % TV_ADDRESS
        wrapped = "http://127.0.0.1:7000/proxy?src=" + base64.b64encode(real.encode()).decode()
        subtitle = "http://%s:9000/ep1.srt" % TV_ADDRESS
        title = "庆余年 第二季 第一集"
        cast = run(on_tv(["node", os.path.join(HERE, "node", "cast.js"), description_url, wrapped, title,
                          subtitle]), timeout=30)
        check(cast.returncode == 0, "the wrapped cast failed: " + cast.stdout + cast.stderr)
        line = sniff.stdout.readline().strip()
        shown = wrapped.replace("127.0.0.1", TV_ADDRESS)
        check(line == "2 %s  真实地址 %s  字幕 %s" % (shown, real, subtitle), "sniff printed %r" % line)
        cast = run(on_tv(["node", os.path.join(HERE, "node", "cast.js"), description_url,
                          "http://%s:9000/real/ep2.m3u8" % TV_ADDRESS, "第二集", "--next"]), timeout=30)
        check(cast.returncode == 0, "the next cast failed: " + cast.stdout + cast.stderr)
        line = sniff.stdout.readline().strip()
        check(line == "3 http://%s:9000/real/ep2.m3u8  下一个" % TV_ADDRESS, "sniff printed %r" % line)
    finally:
        sniff.send_signal(signal.SIGTERM)
        sniff.communicate(timeout=10)
    check(sniff.returncode == 0, "sniff exited %d after SIGTERM" % sniff.returncode)
    kept = [json.loads(line) for line in run([net.vantrel, "captures", "--json"]).stdout.splitlines()]
    check([c.get("title") for c in kept[-2:]] == [title, "第二集"], "titles kept: %r" % kept[-2:])


def scenario_forward(net):
    """sniff --forward: an npm control point casts to the emulated renderer,
    which passes the cast on to Rygel; the control point's Pause reaches
    Rygel, and its GetTransportInfo is answered with Rygel's state."""
    rygel = Renderer(net.rygel())
    sniff = subprocess.Popen([net.vantrel, "sniff", "--forward", "rygel-playbin-test", "--wait", WAIT],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        wait_for(lambda: run(["ss", "-Hltn", "sport = :18889"]).stdout.strip(), 15, "sniff does not listen")
        description_url = "http://%s:18889/description.xml" % APP_ADDRESS
        media = "http://%s:8000/tone.wav" % APP_ADDRESS

        def control(action, service="AVTransport"):
            done = run(on_tv(["node", os.path.join(HERE, "node", "control.js"), description_url, service,
                              action]), timeout=30)
            check(done.returncode == 0, "control point %s: %s" % (action, done.stdout + done.stderr))
            return json.loads(done.stdout)
        cast = run(on_tv(["node", os.path.join(HERE, "node", "cast.js"), description_url, media]), timeout=30)
        check(cast.returncode == 0, "the controller's cast failed: " + cast.stdout + cast.stderr)
        row = sniff.stdout.readline().strip()
        check(row.endswith(" " + media), "sniff printed %r" % row)
        number = row.split(" ")[0]
        outcome = sniff.stdout.readline().strip()
        check(outcome == number + " 完成", "the forwarding said %r" % outcome)
        wait_for(lambda: element(soap(rygel.transport, "GetMediaInfo"), "CurrentURI") == media, 10,
                 "Rygel does not play the forwarded cast")
        rygel.wait_state("PLAYING", "the forwarded cast")
        control("Play")
        control("Pause")
        rygel.wait_state("PAUSED_PLAYBACK", "the control point's Pause")
        # Rygel plays again behind the emulated renderer's back: the control
        # point hears Rygel's state, not the emulated renderer's.
        soap(rygel.transport, "Play", "<InstanceID>0</InstanceID><Speed>1</Speed>")
        rygel.wait_state("PLAYING", "a Play sent to Rygel itself")
        state = control("GetTransportInfo")["CurrentTransportState"]
        check(state == "PLAYING", "the control point was told %s" % state)
        control("Stop")
        rygel.wait_state("STOPPED", "the control point's Stop")
    finally:
        sniff.send_signal(signal.SIGTERM)
        sniff.communicate(timeout=10)
    check(sniff.returncode == 0, "sniff --forward exited %d" % sniff.returncode)


class JsonLines:
    """The JSON lines a process prints, read on a thread of their own (a
    select() on a buffered pipe would miss lines already in the buffer)."""

    def __init__(self, process):
        self.lines = queue.Queue()
        self.thread = threading.Thread(target=self._read, args=(process.stdout,), daemon=True)
        self.thread.start()

    def _read(self, stream):
        for line in stream:
            try:
                self.lines.put(json.loads(line))
            except ValueError:
                continue

    def until(self, predicate, seconds, message):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            try:
                said = self.lines.get(timeout=max(0.01, deadline - time.monotonic()))
            except queue.Empty:
                break
            if predicate(said):
                return said
        raise Failure(message)


def scenario_play_here(net):
    """sniff --play: an npm control point casts to the emulated renderer and
    the player here (mpv, sound only) plays it, the control point its remote;
    with --forward as well, Rygel plays it too, both obey the control
    point's Pause, and Rygel answers its questions."""
    description_url = "http://%s:18889/description.xml" % APP_ADDRESS
    media = "http://%s:8000/second.wav" % APP_ADDRESS

    def control(action, service="AVTransport", arguments=None):
        command = ["node", os.path.join(HERE, "node", "control.js"), description_url, service, action]
        done = run(on_tv(command + ([json.dumps(arguments)] if arguments else [])), timeout=30)
        check(done.returncode == 0, "control point %s: %s" % (action, done.stdout + done.stderr))
        return json.loads(done.stdout)

    def player_says(lines, phase):
        return lines.until(lambda said: said.get("player") == phase and said.get("url") == media, 15,
                           "the player never said %s" % phase)

    for forward in (False, True):
        arguments = [net.vantrel, "sniff", "--play", "--no-video", "--json"]
        if forward:
            arguments += ["--forward", "rygel-playbin-test", "--wait", WAIT]
        sniff = subprocess.Popen(arguments, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        lines = JsonLines(sniff)
        try:
            wait_for(lambda: run(["ss", "-Hltn", "sport = :18889"]).stdout.strip(), 15, "sniff does not listen")
            cast = run(on_tv(["node", os.path.join(HERE, "node", "cast.js"), description_url, media]), timeout=30)
            check(cast.returncode == 0, "the controller's cast failed: " + cast.stdout + cast.stderr)
            control("Play", arguments={"Speed": "1"})
            player_says(lines, "playing")
            if forward:
                rygel = Renderer(net.rygel())
                rygel.wait_state("PLAYING", "the forwarded cast")
                control("Pause")
                player_says(lines, "paused")
                rygel.wait_state("PAUSED_PLAYBACK", "the control point's Pause")
                # Rygel answers: it plays again behind our back, and the
                # control point hears so while the player here stays paused.
                soap(rygel.transport, "Play", "<InstanceID>0</InstanceID><Speed>1</Speed>")
                rygel.wait_state("PLAYING", "a Play sent to Rygel itself")
                state = control("GetTransportInfo")["CurrentTransportState"]
                check(state == "PLAYING", "the control point was told %s, not Rygel's state" % state)
                control("Stop")
                rygel.wait_state("STOPPED", "the control point's Stop")
                continue
            time.sleep(2)
            position = seconds(control("GetPositionInfo")["RelTime"])
            check(position >= 1, "after 2 s of playing the control point reads RelTime %d" % position)
            control("Pause")
            player_says(lines, "paused")
            state = control("GetTransportInfo")["CurrentTransportState"]
            check(state == "PAUSED_PLAYBACK", "after Pause the control point reads %s" % state)
            control("SetVolume", "RenderingControl", {"Channel": "Master", "DesiredVolume": 30})
            volume = control("GetVolume", "RenderingControl", {"Channel": "Master"})["CurrentVolume"]
            check(str(volume) == "30", "after SetVolume 30 the control point reads %s" % volume)
            control("Stop")
            player_says(lines, "stopped")
        finally:
            sniff.send_signal(signal.SIGTERM)
            sniff.communicate(timeout=10)
        check(sniff.returncode == 0, "sniff --play exited %d" % sniff.returncode)


def scenario_every_kind_of_controller(net):
    """Controllers that listen only, subscribe, search by device type, ask
    ConnectionManager first, or cast their own loopback address."""
    listener = subprocess.Popen(on_tv(["gssdp-discover", "-i", "veth-tv", "-n", "25", "-m", "all"]),
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    time.sleep(1.5)  # its own search is over before the renderer exists: it only hears announcements
    sniff = subprocess.Popen([net.vantrel, "sniff"], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        wait_for(lambda: run(["ss", "-Hltn", "sport = :18889"]).stdout.strip(), 10, "sniff does not listen")
        udn = renderer_udn()
        time.sleep(1)
        dumper = run(on_tv(["timeout", "6", "gupnp-event-dumper"]), timeout=20).stdout
        for service in ("AVTransport|LastChange", "RenderingControl|LastChange",
                        "ConnectionManager|SinkProtocolInfo"):
            check(udn + "|urn:upnp-org:serviceId:" + service in dumper,
                  "no initial %s event:\n%s" % (service, dumper[-600:]))
        typed = run(on_tv(["gssdp-discover", "-i", "veth-tv", "-t", "urn:schemas-upnp-org:device:MediaRenderer:1",
                           "-n", "4"]), timeout=20).stdout
        check(udn + "::urn:schemas-upnp-org:device:MediaRenderer:1" in typed,
              "no answer echoing MediaRenderer:1:\n" + typed)
        media = "http://%s:9000/film.mp4" % TV_ADDRESS
        loaded = run(on_tv(["node", os.path.join(HERE, "node", "load.js"), udn, media,
                            "video/mp4"]), timeout=30)
        check(loaded.returncode == 0, "upnp-mediarenderer-client: " + loaded.stdout + loaded.stderr)
        # Numbers go on after the captures of the scenarios before.
        check(sniff.stdout.readline().strip().endswith(" " + media), "the load was not captured")
        description_url = "http://%s:18889/description.xml" % APP_ADDRESS
        cast = run(on_tv(["node", os.path.join(HERE, "node", "cast.js"), description_url,
                          "http://127.0.0.1:7000/a.m3u8"]), timeout=30)
        check(cast.returncode == 0, "cast: " + cast.stdout + cast.stderr)
        line = sniff.stdout.readline().strip()
        check(line.endswith(" http://%s:7000/a.m3u8" % TV_ADDRESS), "loopback cast listed as %r" % line)
    finally:
        sniff.send_signal(signal.SIGTERM)
        sniff.communicate(timeout=10)
    heard = listener.communicate(timeout=40)[0]
    check("resource available\n  USN:      %s::upnp:rootdevice" % udn in heard,
          "no alive announcement heard:\n" + heard[-600:])
    check("resource unavailable\n  USN:      %s::upnp:rootdevice" % udn in heard,
          "no byebye heard:\n" + heard[-600:])


def scenario_doctor(net):
    """The diagnosis against the real peers: Rygel and gmediarender would be
    listed, minidlna (a media server) not, and the report says why."""
    result = net.vantrel_run("doctor", "--json", "--wait", "3")
    check(result.returncode == 0, "doctor exited %d: %s" % (result.returncode, result.stderr))
    report = json.loads(result.stdout)
    devices = {device["friendlyName"]: device for device in report["network"]["devices"]}
    for name in ("rygel-playbin-test", "gmr-test", "minidlna-test"):
        check(name in devices, "doctor did not report %s: %s" % (name, sorted(devices)))
        device = devices[name]
        check(device["address"] == TV_ADDRESS, "%s heard from %s" % (name, device["address"]))
        check(device["interfaces"] == ["veth-app"], "%s heard on %s" % (name, device["interfaces"]))
        check(device["answeredSearch"], "%s did not answer the search" % name)
        check(device["server"], "%s: no SERVER" % name)
        check(device["description"]["outcome"] == "ok" and device["description"]["status"] == 200,
              "%s: description %s" % (name, device["description"]))
        check(device["fetchedLocation"].startswith("http://%s:" % TV_ADDRESS),
              "%s: fetched %s" % (name, device["fetchedLocation"]))
    for name in ("rygel-playbin-test", "gmr-test"):
        check(devices[name]["verdict"] == "listed" and devices[name]["listedAs"] == [name],
              "%s: %s %s" % (name, devices[name]["verdict"], devices[name]["listedAs"]))
    minidlna = devices["minidlna-test"]
    check(minidlna["verdict"] == "no-avtransport", "minidlna: " + minidlna["verdict"])
    check(minidlna["deviceType"] == "urn:schemas-upnp-org:device:MediaServer:1",
          "minidlna is a " + minidlna["deviceType"])
    check(any("ContentDirectory" in service for service in minidlna["devices"][0]["services"]),
          "minidlna's services: %s" % minidlna["devices"][0]["services"])
    check(report["renderers"] == 2, "doctor counts %s renderers" % report["renderers"])
    codes = [hint["code"] for hint in report["hints"]]
    check("not-renderer" in codes and codes[-1] == "found", "hints: %s" % codes)
    interfaces = {entry["name"]: entry for entry in report["machine"]["interfaces"]}
    check(interfaces["veth-app"]["multicastRoute"] and interfaces["veth-app"]["address"] == APP_ADDRESS,
          "veth-app: %s" % interfaces.get("veth-app"))
    # The text form says the same in words.
    text = net.vantrel_run("doctor", "--wait", "2")
    check(text.returncode == 0, "doctor (text) exited %d" % text.returncode)
    check("minidlna-test（MediaServer:1）" in text.stdout and
          "不会列出：没有 AVTransport 服务" in text.stdout, "text report:\n" + text.stdout)


SCENARIOS = [
    ("discovery", scenario_discovery),
    ("doctor", scenario_doctor),
    ("push", scenario_push),
    ("push to gmediarender", scenario_push_to_gmediarender),
    ("now playing", scenario_now_playing),
    ("push while playing", scenario_push_while_playing),
    ("control", scenario_control),
    ("window control", scenario_window_control),
    ("honest failure", scenario_honest_failure),
    ("publish", scenario_publish),
    ("relay", scenario_relay),
    ("queue", scenario_queue),
    ("sniff", scenario_sniff),
    ("forward", scenario_forward),
    ("play here", scenario_play_here),
    ("every controller", scenario_every_kind_of_controller),
    ("recovery", scenario_recovery),
]


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    net = Network(build)
    failures = 0
    try:
        net.start_peers()
        # E2E_ONLY="sniff,forward" runs those scenarios alone (while developing).
        only = [name for name in os.environ.get("E2E_ONLY", "").split(",") if name]
        for name, scenario in SCENARIOS:
            if only and name not in only:
                continue
            started = time.monotonic()
            try:
                scenario(net)
                print("PASS %-18s %5.1f s" % (name, time.monotonic() - started), flush=True)
            except (Failure, subprocess.TimeoutExpired, OSError) as error:
                failures += 1
                print("FAIL %-18s %5.1f s: %s" % (name, time.monotonic() - started, error), flush=True)
    finally:
        net.stop()
        if failures:
            for log in ("rygel.log", "media-server.log"):
                path = os.path.join(net.work, log)
                if os.path.exists(path):
                    print("--- %s (last lines)" % log)
                    print("".join(open(path, errors="replace").readlines()[-15:]))
        shutil.rmtree(net.work, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
