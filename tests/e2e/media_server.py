#!/usr/bin/python3
"""Serves media files for the end-to-end tests and logs every request.

    media_server.py ADDRESS PORT DIRECTORY LOGFILE

Each request is logged as "METHOD PATH STATUS" on a line of LOGFILE. Missing
files get 404, also to HEAD, which is what makes a renderer refuse a push.
"""
import http.server
import os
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
        self.send_response(200)
        self.send_header("Content-Type", TYPES.get(os.path.splitext(path)[1], "application/octet-stream"))
        self.send_header("Content-Length", str(size))
        self.end_headers()
        if with_body:
            with open(path, "rb") as media:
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


http.server.ThreadingHTTPServer((address, port), Handler).serve_forever()
