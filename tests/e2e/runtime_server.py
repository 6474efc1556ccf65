#!/usr/bin/env python3
"""A local HTTP server for the runtime download tests, standard library only.

Serves the files of a directory on 127.0.0.1 (any free port, written to a file), with byte ranges
("Range: bytes=N-"), 404 for what is not there, and one line per request in a log. A file
<name>.break holding a number makes the next transfer of <name> stop after that many body bytes
(the connection closes; the marker is then removed); a file <name>.slow makes every transfer of
<name> slow, so that launchers started together overlap.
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
        slow = os.path.exists(path + ".slow")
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
                time.sleep(0.05)
        if limit < len(body):
            self.close_connection = True
            self.connection.shutdown(2)


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
with open(port_file + ".new", "w") as f:
    f.write(str(server.server_address[1]))
os.rename(port_file + ".new", port_file)
server.serve_forever()
