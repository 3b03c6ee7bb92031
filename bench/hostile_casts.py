#!/usr/bin/python3
"""Casts that once cost memory, disk or captures, against `vantrel sniff`.

    tests/netns/isolated bench/hostile_casts.py build/vantrel

Prints, for the program given:
  long:   200 casts of addresses just under 2 MiB: answered, resident memory
          of the program after them, bytes of the history (file and WAL);
  locked: 56 casts while another process holds the history's write lock for
          2 s: answered with 200, stored, and answered but not stored.
Bounded: a few hundred requests, well under a minute.
"""
import http.client
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

PORT = 18889
CONTROL = "/_urn:schemas-upnp-org:service:AVTransport_control"


def cast(url):
    body = ('<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/"><s:Body>'
            '<u:SetAVTransportURI xmlns:u="urn:schemas-upnp-org:service:AVTransport:1">'
            '<InstanceID>0</InstanceID><CurrentURI>' + url + '</CurrentURI>'
            '</u:SetAVTransportURI></s:Body></s:Envelope>').encode()
    connection = http.client.HTTPConnection("127.0.0.1", PORT, timeout=30)
    try:
        connection.request("POST", CONTROL, body, {
            "Content-Type": 'text/xml; charset="utf-8"',
            "SOAPACTION": '"urn:schemas-upnp-org:service:AVTransport:1#SetAVTransportURI"'})
        return connection.getresponse().status
    except OSError:
        return 0
    finally:
        connection.close()


def resident_kib(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return -1


def sniff(binary, data):
    env = dict(os.environ, XDG_DATA_HOME=data, XDG_CACHE_HOME=data)
    program = subprocess.Popen([binary, "sniff"], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    for _ in range(300):
        if cast("http://warm.up/") == 200:
            return program
        time.sleep(0.02)
    raise SystemExit("sniff did not start")


def history_bytes(data):
    folder = os.path.join(data, "vantrel")
    return sum(os.path.getsize(os.path.join(folder, name)) for name in os.listdir(folder)
               if name.startswith("captures.db"))


def stored(data):
    db = sqlite3.connect(os.path.join(data, "vantrel", "captures.db"), timeout=10)
    try:
        return {row[0] for row in db.execute("SELECT url FROM captures")}
    finally:
        db.close()


def long_addresses(binary):
    data = tempfile.mkdtemp()
    program = sniff(binary, data)
    try:
        before = resident_kib(program.pid)
        path = "a" * (2 * 1024 * 1024 - 1024)
        answered = sum(cast("http://127.0.0.1:9/%d%s" % (i, path)) == 200 for i in range(200))
        time.sleep(0.5)
        print("long:   answered %d/200, resident %d -> %d KiB, history %.1f MiB" %
              (answered, before, resident_kib(program.pid), history_bytes(data) / 1048576))
    finally:
        program.terminate()
        program.wait()
        shutil.rmtree(data)


def locked_history(binary):
    data = tempfile.mkdtemp()
    program = sniff(binary, data)
    try:
        answers = {}
        held = threading.Event()

        def hold():
            db = sqlite3.connect(os.path.join(data, "vantrel", "captures.db"),
                                 isolation_level=None, timeout=10)
            db.execute("BEGIN EXCLUSIVE")
            held.set()
            time.sleep(2)
            db.execute("COMMIT")
            db.close()

        holder = threading.Thread(target=hold)
        holder.start()
        held.wait()
        casts = []
        for i in range(56):
            url = "http://locked.test/%d" % i
            thread = threading.Thread(target=lambda u=url: answers.__setitem__(u, cast(u)))
            thread.start()
            casts.append(thread)
            time.sleep(0.05)
        for thread in casts:
            thread.join()
        holder.join()
        kept = stored(data)
        ok = {url for url, status in answers.items() if status == 200}
        print("locked: answered 200 %d/56, stored %d, answered but not stored %d, refused %d" %
              (len(ok), len(kept & set(answers)), len(ok - kept), 56 - len(ok)))
    finally:
        program.terminate()
        program.wait()
        shutil.rmtree(data)


if __name__ == "__main__":
    long_addresses(sys.argv[1])
    locked_history(sys.argv[1])
