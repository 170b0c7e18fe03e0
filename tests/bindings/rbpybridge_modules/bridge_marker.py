"""Imported only when a test means to: its import is what a smuggled
statement would show."""
import bridge_state

bridge_state.marker_imported = True
