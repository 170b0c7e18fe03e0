"""Rendering with distributed-render slaves: the slave list a user gives
("HOST[:PORT],...", the form of lumo-render's --slaves) and the renderer's
client set up on it."""

import re

_HOST = re.compile(r"^(\[[0-9A-Fa-f:.]+\]|[A-Za-z0-9._-]+)(?::(\d+))?$")


def parse_slaves(text):
    """The entries of "HOST[:PORT],..." in order (IPv6 hosts in brackets);
    ValueError naming the first bad entry."""
    entries = [e.strip() for e in (text or "").split(",")]
    if not any(entries):
        raise ValueError("--slaves: no slave given (HOST[:PORT],...)")
    hosts = []
    for entry in entries:
        match = _HOST.match(entry)
        port = match.group(2) if match else None
        if not match or (port is not None and not 0 < int(port) < 65536):
            raise ValueError("--slaves: bad entry %r (HOST[:PORT], port 1 to 65535)" % entry)
        hosts.append(entry)
    return hosts


def use_slaves(renderer, text):
    """Sets up the distributed-render client of a PyLumo BasicLumoRenderer on
    the slaves of text, so that its next renders share their buckets with
    them; the hosts. ValueError for a bad list, RuntimeError (with the
    transport's reason) when no slave can be reached. Call it between
    renders."""
    hosts = parse_slaves(text)
    renderer.setup_dr_client(hosts)
    return hosts
