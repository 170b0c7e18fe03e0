"""State shared by the bridge tests' Python modules. The test imports it
before the host names a Ruby read handler, so what ToRuby.send answers then
is kept here."""
import ToRuby

init_fails = True
send_before_ruby_handler = ToRuby.send("sent before any Ruby read handler")
marker_imported = False
