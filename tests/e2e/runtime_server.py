#!/usr/bin/env python3
"""A local HTTP server for the runtime download tests, standard library only.

Serves the files of a directory on 127.0.0.1 (any free port, written to a file), with byte ranges
("Range: bytes=N-"), 404 for what is not there, redirects (/hop/<n>/<name>: n redirects before the
file), and one line per request in a log. A file
<name>.break holding a number makes the next transfer of <name> stop after that many body bytes
(the connection closes; the marker is then removed); a file <name>.slow makes every transfer of
<name> slow, so that launchers started together overlap: it holds the seconds to wait after each
64 KiB piece (0.05 when empty).
Usage: runtime_server.py <directory> <port file> <log file>
"""
import http.server
import os
import sys
import threading
import time

root, port_file, log_file = sys.argv[1:4]
log_lock = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        name = os.path.basename(self.path.split("?")[0])
        path = os.path.join(root, name)
        requested = self.headers.get("Range", "")
        with log_lock, open(log_file, "a") as log:
            log.write(f"GET {self.path} range={requested}\n")
        parts = self.path.split("/")
        if len(parts) == 4 and parts[1] == "hop" and parts[2] != "0":
            # /hop/<n>/<name>: a redirect to /hop/<n - 1>/<name>, the file itself after the last.
            self.send_response(302)
            self.send_header("Location", f"/hop/{int(parts[2]) - 1}/{parts[3]}")
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if not name or not os.path.isfile(path):
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        with open(path, "rb") as f:
            data = f.read()
        start = 0
        if requested.startswith("bytes=") and requested.endswith("-"):
            start = int(requested[6:-1])
            if start >= len(data):
                self.send_response(416)
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            self.send_response(206)
            self.send_header("Content-Range", f"bytes {start}-{len(data) - 1}/{len(data)}")
        else:
            self.send_response(200)
        body = data[start:]
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Content-Type", "application/octet-stream")
        self.end_headers()
        limit = len(body)
        marker = path + ".break"
        if os.path.exists(marker):
            with open(marker) as f:
                limit = int(f.read().strip())
            os.remove(marker)
        slow = 0
        if os.path.exists(path + ".slow"):
            with open(path + ".slow") as f:
                slow = float(f.read().strip() or "0.05")
        sent = 0
        while sent < limit:
            piece = body[sent:min(limit, sent + 65536)]
            try:
                self.wfile.write(piece)
                self.wfile.flush()
            except OSError:
                # The client stopped the transfer (a No to the question, a Cancel).
                self.close_connection = True
                return
            sent += len(piece)
            if slow:
                time.sleep(slow)
        if limit < len(body):
            self.close_connection = True
            self.connection.shutdown(2)


class Server(http.server.ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        # A client that drops its connection (a launcher cancelled or ended) is no error of the test's.
        pass


server = Server(("127.0.0.1", 0), Handler)
with open(port_file + ".new", "w") as f:
    f.write(str(server.server_address[1]))
os.rename(port_file + ".new", port_file)
server.serve_forever()
