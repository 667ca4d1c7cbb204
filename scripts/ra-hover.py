#!/usr/bin/env python3
"""Asks rust-analyzer, as an editor would, what hover shows at places in one file.

    ra-hover.py RUST_ANALYZER CRATE_DIR FILE TIMEOUT_S 'LINE TEXT|TOKEN' ...

Starts the language server in CRATE_DIR, opens FILE, waits until the proc macros are loaded
and the crates indexed after that (before then, an attribute's item would be shown unexpanded),
and asks for hover at each place: the first TOKEN on the first line that contains LINE TEXT.
Prints one JSON line per place, {"at": place, "hover": text} (empty text for no hover).
The server's stderr goes to $HOVER_LOG when set. Exits non-zero on a timeout or if the server
exits early.
"""

import json
import os
import queue
import subprocess
import sys
import threading
import time

server, crate, path, timeout = sys.argv[1], sys.argv[2], sys.argv[3], float(sys.argv[4])
text = open(path).read()
lines = text.splitlines()
places = []
for place in sys.argv[5:]:
    line_text, token = place.split("|", 1)
    line_no = next(i for i, line in enumerate(lines) if line_text in line)
    places.append((place, line_no, lines[line_no].index(token)))

log = open(os.environ.get("HOVER_LOG", os.devnull), "w")
proc = subprocess.Popen([server], cwd=crate, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                        stderr=log)
incoming = queue.Queue()


def read_messages():
    while True:
        headers = {}
        while True:
            line = proc.stdout.readline()
            if not line:
                incoming.put(None)
                return
            line = line.decode().strip()
            if not line:
                break
            key, value = line.split(":", 1)
            headers[key.strip().lower()] = value.strip()
        incoming.put(json.loads(proc.stdout.read(int(headers["content-length"]))))


threading.Thread(target=read_messages, daemon=True).start()
last_id = 0


def write(message):
    data = json.dumps(dict(message, jsonrpc="2.0")).encode()
    proc.stdin.write(b"Content-Length: %d\r\n\r\n" % len(data) + data)
    proc.stdin.flush()


def request(method, params):
    global last_id
    last_id += 1
    write({"id": last_id, "method": method, "params": params})
    return wait_for(lambda m, i=last_id: m.get("id") == i)


deadline = time.time() + timeout


def wait_for(wanted):
    while time.time() < deadline:
        try:
            message = incoming.get(timeout=1)
        except queue.Empty:
            continue
        if message is None:
            sys.exit("rust-analyzer exited early (see $HOVER_LOG)")
        if "id" in message and "method" in message:
            # The server's own requests: no settings of ours, progress tokens accepted.
            items = message.get("params", {}).get("items", [])
            result = [None] * len(items) if message["method"] == "workspace/configuration" else None
            write({"id": message["id"], "result": result})
        elif wanted(message):
            return message
    sys.exit("rust-analyzer did not get there within %d s" % timeout)


uri = "file://" + os.path.abspath(path)
request("initialize", {
    "processId": os.getpid(),
    "rootUri": "file://" + os.path.abspath(crate),
    "capabilities": {
        "window": {"workDoneProgress": True},
        "textDocument": {"hover": {"contentFormat": ["plaintext"]}},
    },
    "initializationOptions": {"checkOnSave": False, "procMacro": {"enable": True},
                              "cargo": {"buildScripts": {"enable": True}}},
})
write({"method": "initialized", "params": {}})
write({"method": "textDocument/didOpen", "params": {"textDocument": {
    "uri": uri, "languageId": "rust", "version": 1, "text": text}}})

# Indexing runs more than once while the workspace loads; the run that counts comes after the
# proc macros were loaded and reports progress.
state = {"macros_loaded": False, "reports": 0}


def indexed(message):
    if message.get("method") != "$/progress":
        return False
    token, value = str(message["params"]["token"]), message["params"]["value"]
    kind = value.get("kind")
    if token.endswith("Loading proc-macros") and kind == "end":
        state["macros_loaded"], state["reports"] = True, 0
    elif token.endswith("cachePriming") and state["macros_loaded"]:
        if kind == "report":
            state["reports"] += 1
        elif kind == "end" and state["reports"]:
            return True
    return False


wait_for(indexed)
for place, line_no, column in places:
    # Right after indexing the server may still cancel a request ("content modified") or have
    # nothing yet: ask again for a while before taking no hover for an answer.
    for attempt in range(20):
        answer = request("textDocument/hover", {"textDocument": {"uri": uri},
                                                "position": {"line": line_no, "character": column}})
        if answer.get("result"):
            break
        time.sleep(1)
    result = answer.get("result") or {}
    contents = result.get("contents", "")
    print(json.dumps({"at": place, "hover": contents.get("value", "")
                      if isinstance(contents, dict) else str(contents)}))
request("shutdown", None)
write({"method": "exit"})
proc.wait(timeout=30)
