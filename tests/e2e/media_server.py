#!/usr/bin/python3
"""Serves media files for the end-to-end tests and logs every request.

    media_server.py ADDRESS PORT DIRECTORY LOGFILE

Each request is logged as "METHOD PATH STATUS" on a line of LOGFILE. Missing
files get 404, also to HEAD, which is what makes a renderer refuse a push.
"Range: bytes=N-" is honoured, so that renderers can seek.
"""
import http.server
import os
import re
import sys

address, port, directory, logfile = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
TYPES = {".wav": "audio/wav", ".mp4": "video/mp4", ".m3u8": "application/vnd.apple.mpegurl"}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def serve(self, with_body):
        path = os.path.join(directory, os.path.basename(self.path.split("?")[0]))
        status = 200 if os.path.isfile(path) else 404
        with open(logfile, "a") as log:
            log.write(f"{self.command} {self.path} {status}\n")
        if status != 200:
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        size = os.path.getsize(path)
        start = 0
        wanted = re.match(r"bytes=(\d+)-", self.headers.get("Range", ""))
        if wanted and int(wanted.group(1)) < size:
            start = int(wanted.group(1))
            self.send_response(206)
            self.send_header("Content-Range", "bytes %d-%d/%d" % (start, size - 1, size))
        else:
            self.send_response(200)
        self.send_header("Content-Type", TYPES.get(os.path.splitext(path)[1], "application/octet-stream"))
        self.send_header("Content-Length", str(size - start))
        self.send_header("Accept-Ranges", "bytes")
        self.end_headers()
        if with_body:
            with open(path, "rb") as media:
                media.seek(start)
                try:
                    self.wfile.write(media.read())
                except (BrokenPipeError, ConnectionResetError):
                    pass

    def do_HEAD(self):
        self.serve(False)

    def do_GET(self):
        self.serve(True)

    def log_message(self, *args):
        pass


class Server(http.server.ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        pass  # a renderer that hangs up in the middle of a file is no error


Server((address, port), Handler).serve_forever()
