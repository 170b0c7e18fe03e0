"""The Python read handler of the bridge tests. It answers every text through
ToRuby.send: an ordinary text upper-cased, a text starting with "!" as a
command whose result goes back as one JSON text."""
import io
import json
import signal
import sys
import threading

import ToRuby
import bridge_state

loaded_on = threading.get_native_id()
_last = {}
_captured = []

TO_RUBY_FUNCTIONS = ["send", "add_read_handler", "send_error", "main_folder", "sketchup_window_id",
                     "get_win_proc", "set_win_proc", "get_common_appdata", "get_site_packages_folder"]


def _error_name(call):
    try:
        call()
    except Exception as e:
        return type(e).__name__
    return None


def _facts(_):
    import _json  # an extension module from DLLS: it needs the interpreter's symbols

    return {
        "path": sys.path,
        "names": sorted(n for n in dir(ToRuby) if not n.startswith("__")),
        "module_doc": ToRuby.__doc__,
        "docs": {name: getattr(ToRuby, name).__doc__ for name in TO_RUBY_FUNCTIONS},
        "main_folder": ToRuby.main_folder(),
        "appdata": ToRuby.get_common_appdata(),
        "site_packages": ToRuby.get_site_packages_folder(),
        "windows": [ToRuby.sketchup_window_id(), ToRuby.get_win_proc(2**64 - 1), ToRuby.set_win_proc(1, 2**64 - 1)],
        "extra_arguments": [ToRuby.main_folder(1, 2), ToRuby.get_common_appdata(None), ToRuby.sketchup_window_id("x")],
        "argument_errors": {
            "send()": _error_name(lambda: ToRuby.send()),
            "send(5)": _error_name(lambda: ToRuby.send(5)),
            "send(nul)": _error_name(lambda: ToRuby.send("a\0b")),
            "send_error(bytes)": _error_name(lambda: ToRuby.send_error(b"x")),
            "get_win_proc('x')": _error_name(lambda: ToRuby.get_win_proc("x")),
            "set_win_proc(1)": _error_name(lambda: ToRuby.set_win_proc(1)),
            "add_read_handler()": _error_name(lambda: ToRuby.add_read_handler()),
        },
        "dynload": _json.__file__,
        "threads": [loaded_on, threading.get_native_id()],
        "modules": sorted(m for m in ("bridge_marker", "PyLumo", "init") if m in sys.modules),
        "marker_imported": bridge_state.marker_imported,
        "titles": getattr(sys.modules.get("PyLumo"), "titles", None),
        "send_before_ruby_handler": bridge_state.send_before_ruby_handler,
        "executable": sys.executable,
        "flags": [sys.flags.isolated, sys.flags.no_site, sys.flags.utf8_mode],
        # None: a handler that Python did not install, the host's own.
        "signals": [repr(signal.getsignal(s)) for s in (signal.SIGINT, signal.SIGPIPE)],
    }


def _reject_non_callable(_):
    try:
        ToRuby.add_read_handler(5)
    except TypeError as e:
        return str(e)
    return None


def _two_handlers(_):
    def first(text):
        ToRuby.send("first: " + text)
        ToRuby.add_read_handler(_answer)

    def second(text):
        ToRuby.send("second: " + text)
        ToRuby.add_read_handler(_answer)

    ToRuby.add_read_handler(first)
    ToRuby.add_read_handler(second)
    return "registered"


def _send_twice(_):
    _last["sent"] = [ToRuby.send("one"), ToRuby.send("two")]
    return None


def _last_results(_):
    return _last


def _send_error(text):
    return ToRuby.send_error(text)


def _nest(_):
    ToRuby.send("nest")
    return "after"


def _from_python_thread(_):
    errors = []

    def run():
        for call in (ToRuby.send, ToRuby.send_error):
            try:
                call("from a Python thread")
                errors.append(None)
            except RuntimeError as e:
                errors.append(str(e))

    thread = threading.Thread(target=run)
    thread.start()
    thread.join()
    return errors


def _capture(_):
    _captured.append(sys.stderr)
    sys.stderr = io.StringIO()
    return None


def _captured_text(_):
    text = sys.stderr.getvalue()
    sys.stderr = _captured.pop()
    return text


def _raise(_):
    raise ValueError("the handler fails")


def _exit(_):
    sys.exit(3)


def _init_ok(_):
    bridge_state.init_fails = False
    return None


COMMANDS = {
    "facts": _facts,
    "reject": _reject_non_callable,
    "two handlers": _two_handlers,
    "send twice": _send_twice,
    "last": _last_results,
    "error": _send_error,
    "nest": _nest,
    "thread": _from_python_thread,
    "capture": _capture,
    "captured": _captured_text,
    "raise": _raise,
    "exit": _exit,
    "init ok": _init_ok,
}


def _answer(text):
    if not text.startswith("!"):
        ToRuby.send(text.upper())
        return
    name, _, argument = text[1:].partition(":")
    result = COMMANDS[name](argument)
    if result is not None:
        ToRuby.send(json.dumps(result))


ToRuby.add_read_handler(_answer)
