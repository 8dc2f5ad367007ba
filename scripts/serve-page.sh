#!/usr/bin/env bash
# Builds the page and serves it on this computer only (127.0.0.1), printing
# its address. Usage: scripts/serve-page.sh [--no-build] [PORT]
# PORT defaults to 8018; 0 picks a free one. Only the page's own files are
# served, each with the page's Content-Security-Policy as a header, which
# (unlike the page's meta element) also binds its worker.
set -euo pipefail
cd "$(dirname "$0")/.."

build=1
if [ "${1:-}" = --no-build ]; then
  build=0
  shift
fi
port="${1:-8018}"

if [ "${build}" = 1 ]; then
  scripts/install-deps.sh emscripten node-acorn nodejs python3 >&2
  cmake --preset wasm > /dev/null
  cmake --build --preset wasm -j "$(nproc)" >&2
fi

exec python3 -u - "${port}" build/wasm/web <<'PYTHON'
import http.server
import os
import re
import sys

port, folder = int(sys.argv[1]), sys.argv[2]
# docs/web.md lists these headers for any other host.
policy = ("default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; worker-src 'self'; "
          "connect-src 'self'; img-src 'self' blob: data:; style-src 'self'; "
          "base-uri 'none'; form-action 'none'; frame-ancestors 'none'")
# The page's own files: its documents, styles and scripts, and the engine's
# loader and builds. The folder is also CMake's (Makefile, CMakeFiles/, .a
# files): nothing else is served.
served = re.compile(r'/(?:[A-Za-z0-9_-]+\.(html|css|js)|engine/[A-Za-z0-9_-]+\.(js|wasm))')
kinds = {'html': 'text/html; charset=utf-8', 'css': 'text/css; charset=utf-8',
         'js': 'text/javascript; charset=utf-8', 'wasm': 'application/wasm'}


class Page(http.server.BaseHTTPRequestHandler):
    def send(self, status, body, kind):
        self.send_response(status)
        self.send_header('Content-Type', kind)
        self.send_header('Content-Length', str(len(body)))
        self.send_header('Content-Security-Policy', policy)
        self.send_header('X-Content-Type-Options', 'nosniff')
        self.send_header('Referrer-Policy', 'no-referrer')
        self.send_header('Cache-Control', 'no-cache')
        self.end_headers()
        return body

    def do_GET(self):
        self.wfile.write(self.answer())

    def do_HEAD(self):
        self.answer()

    def answer(self):
        path = self.path.split('?', 1)[0]
        if path == '/':
            path = '/index.html'
        found = served.fullmatch(path)
        if found is None:
            return self.send(404, b'not found\n', 'text/plain; charset=utf-8')
        try:
            with open(os.path.join(folder, path[1:]), 'rb') as file:
                return self.send(200, file.read(), kinds[found[1] or found[2]])
        except FileNotFoundError:
            return self.send(404, b'not built\n', 'text/plain; charset=utf-8')


try:
    server = http.server.ThreadingHTTPServer(('127.0.0.1', port), Page)
except OSError as error:
    sys.exit(f'serve-page.sh: cannot listen on 127.0.0.1:{port}: {error.strerror}')
address = f'http://127.0.0.1:{server.server_address[1]}/'
print(f'Serving the page on 127.0.0.1 port {server.server_address[1]} ({address})')
try:
    server.serve_forever()
except KeyboardInterrupt:
    pass
PYTHON
