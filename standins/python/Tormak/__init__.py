"""Run-time stand-in of the extension's Python package: builds scenes through
PyLumo's Python API, keeps temporary folders and handles asset packs."""
