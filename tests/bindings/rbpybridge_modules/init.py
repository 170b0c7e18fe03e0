"""The extension's start module: its import fails while bridge_state says so."""
import bridge_state

if bridge_state.init_fails:
    raise ImportError("init is told to fail")
