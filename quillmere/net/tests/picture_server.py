#!/usr/bin/env python3
"""The download tests' loopback web server: HTTPS and plain HTTP on free ports of 127.0.0.1, printing
"PORTS <https> <http>" once both listen. Serves the files of a folder (and its subfolders) and a few
misbehaving addresses; a file NAME.redirect beside NAME makes NAME's address redirect to the address it
holds.

  picture_server.py FOLDER CERT KEY
"""
import http.server
import os
import socketserver
import ssl
import sys
import threading
import time

folder, cert, key = sys.argv[1], sys.argv[2], sys.argv[3]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def redirect(self, to):
        self.send_response(302)
        self.send_header("Location", to)
        self.end_headers()

    def do_GET(self):
        path = self.path.split("?")[0]
        if path == "/loop":
            return self.redirect("/loop")
        if path.startswith("/chain/"):
            left = int(path[len("/chain/"):])
            return self.redirect("/picture.png" if left == 0 else "/chain/%d" % (left - 1))
        if path == "/to-file":
            return self.redirect("file:///etc/passwd")
        if path == "/to-ftp":
            return self.redirect("ftp://127.0.0.1/picture.png")
        if path.startswith("/stream/"):
            # No length given: only the reader's own count can stop it.
            size = int(path[len("/stream/"):])
            self.send_response(200)
            self.end_headers()
            block = b"\0" * 65536
            try:
                while size > 0:
                    self.wfile.write(block[: min(size, len(block))])
                    size -= len(block)
            except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
                pass
            return
        if path.startswith("/sized/"):
            size = int(path[len("/sized/"):])
            self.send_response(200)
            self.send_header("Content-Length", str(size))
            self.end_headers()
            try:
                self.wfile.write(b"\0" * min(size, 1 << 16))
            except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
                pass
            return
        if path == "/slow":
            self.send_response(200)
            self.end_headers()
            try:
                for _ in range(100):
                    self.wfile.write(b"x")
                    self.wfile.flush()
                    time.sleep(0.1)
            except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
                pass
            return
        relative = os.path.normpath(path.lstrip("/"))
        if relative.startswith("..") or os.path.isabs(relative):
            self.send_error(404)
            return
        name = os.path.join(folder, relative)
        if os.path.isfile(name + ".redirect"):
            with open(name + ".redirect") as f:
                return self.redirect(f.read().strip())
        if not os.path.isfile(name):
            self.send_error(404)
            return
        with open(name, "rb") as f:
            body = f.read()
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


secure = Server(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
secure.socket = context.wrap_socket(secure.socket, server_side=True)
plain = Server(("127.0.0.1", 0), Handler)
for server in (secure, plain):
    threading.Thread(target=server.serve_forever, daemon=True).start()
print("PORTS %d %d" % (secure.server_address[1], plain.server_address[1]), flush=True)
# Ends when the test closes its end of standard input.
sys.stdin.read()
