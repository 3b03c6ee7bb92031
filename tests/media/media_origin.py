#!/usr/bin/env python3
"""A media origin for the relay tests: serves a folder over HTTP and HTTPS
(with the certificate given), and answers 403 under /guarded/ unless the
request names the right Referer, as video sites' CDNs do."""
import argparse
import functools
import http.server
import ssl
import sys
import threading

REFERER = "https://video.example/"


class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def send_head(self):
        if self.path.startswith("/guarded/"):
            if self.headers.get("Referer") != REFERER:
                self.send_error(403, "Referer required")
                return None
            self.path = self.path[len("/guarded"):]
        return super().send_head()


def serve(server):
    server.serve_forever()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    args = parser.parse_args()
    handler = functools.partial(Handler, directory=args.root)
    plain = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    secure = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    secure.socket = context.wrap_socket(secure.socket, server_side=True)
    for server in (plain, secure):
        threading.Thread(target=serve, args=(server,), daemon=True).start()
    print(f"ready {plain.server_address[1]} {secure.server_address[1]}", flush=True)
    threading.Event().wait()  # until the test ends us


if __name__ == "__main__":
    main()
