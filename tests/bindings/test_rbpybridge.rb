# rbpybridge.so in the real ruby with its embedded Python: the start-up in the
# host, messages both ways, the Python module ToRuby seen from Python, the
# utilities of PythonBridge, and what load_file lets through. The embedded
# installation is laid out in a temporary common data folder, its Lib and
# DLLS leading to the system interpreter's library, with the test's Python
# modules in its Plo folder.
require "fileutils"
require "json"
require "open3"
require "rbconfig"
require "tmpdir"
require_relative "ui_standin"

BRIDGE_DIR = ENV.fetch("RBPYBRIDGE_DIR")
MODULES_DIR = File.join(__dir__, "rbpybridge_modules")

# A common data folder holding the embedded installation; the given modules go
# into its Plo folder.
def make_common_data(modules)
  data = Dir.mktmpdir("rbpybridge")
  home = File.join(data, "Tormak", "Python311")
  FileUtils.mkdir_p(home)
  File.symlink(ENV.fetch("BRIDGE_PYTHON_STDLIB"), File.join(home, "Lib"))
  File.symlink(ENV.fetch("BRIDGE_PYTHON_DYNLOAD"), File.join(home, "DLLS"))
  plo = File.join(data, "Tormak", "Plo")
  FileUtils.mkdir_p(plo)
  modules.each do |name, source|
    source ? File.write(File.join(plo, name), source) : FileUtils.cp(File.join(MODULES_DIR, name), plo)
  end
  data
end

COMMON_DATA = make_common_data(Dir.children(MODULES_DIR).grep(/\.py\z/).to_h { |n| [n, nil] })
# A relative entry never counts; the trailing separator goes.
ENV["XDG_DATA_DIRS"] = "relative/share:#{COMMON_DATA}/:/usr/share"

$replies = []
def bridge_reply(text) = $replies << text

def nesting_reply(text)
  $replies << text
  PythonBridge.send("inner") if text == "nest"
end

$raised = []
def raising_reply(text)
  $raised << text
  raise "the Ruby handler fails"
end

require "rbpybridge"
# Before any handler on either side.
SEND_BEFORE_PYTHON_HANDLER = PythonBridge.send("nobody listens")
PythonBridge.load_file("bridge_state")
PythonBridge.set_read_handler("bridge_reply")
PythonBridge.load_file("bridge_echo")
REPLIES_AT_START = $replies.dup
MESSAGES_AT_START = UI.messages.dup

require "minitest/autorun"
Minitest.after_run { FileUtils.rm_rf(COMMON_DATA) }

class RbPyBridgeTest < Minitest::Test
  HOME = "#{COMMON_DATA}/Tormak/Python311".freeze
  MODULE_FOLDER = "#{File.dirname($LOADED_FEATURES.find { |f| f.end_with?("/rbpybridge.so") })}/".freeze

  def setup
    $replies.clear
    UI.messages.clear
    PythonBridge.set_read_handler("bridge_reply")
  end

  # A command to the Python handler and its JSON answer.
  def ask(command, argument = nil)
    $replies.clear
    assert_nil PythonBridge.send(argument ? "!#{command}:#{argument}" : "!#{command}")
    refute_empty $replies, command
    JSON.parse($replies.last)
  end

  def facts = ask("facts")

  # Runs a ruby script in a fresh interpreter with the bridge on its load
  # path; the last line it prints is JSON.
  def run_fresh_ruby(env, script)
    out, err, status = Open3.capture3(env, RbConfig.ruby, "-I", BRIDGE_DIR, "-r", File.join(__dir__, "ui_standin.rb"),
                                      "-e", script)
    assert status.success?, "the child ruby failed:\n#{err}"
    JSON.parse(out.lines.last)
  end

  # What Python printed on its error stream while the block ran.
  def python_error_output
    PythonBridge.send("!capture")
    yield
    ask("captured")
  end

  def test_start_up_before_any_handler
    assert_nil SEND_BEFORE_PYTHON_HANDLER
    assert_equal 1, facts["send_before_ruby_handler"]
    assert_empty REPLIES_AT_START
    assert_empty MESSAGES_AT_START
  end

  def test_the_search_path_is_six_trusted_folders_with_the_module_folder_last
    path = facts["path"]
    assert_equal [HOME, "#{HOME}/DLLS", "#{HOME}/Lib", "#{HOME}/../Plo", "#{HOME}/Lib/site-packages", MODULE_FOLDER],
                 path
    assert(path.all? { |folder| folder.start_with?("/") })
    # Isolated from PYTHON* variables and the user's folders, without site's additions, in UTF-8 mode.
    assert_equal [1, 1, 1], facts["flags"]
    # The host keeps its signal handlers.
    assert_equal ["None", "None"], facts["signals"]
    assert_equal RbConfig.ruby, File.realpath(facts["executable"])
    # A standard extension module comes through DLLS and finds the interpreter's symbols.
    assert_equal "#{HOME}/DLLS", File.dirname(facts["dynload"])
  end

  def test_to_ruby_functions_and_their_doc_strings
    f = facts
    assert_equal %w[add_read_handler get_common_appdata get_site_packages_folder get_win_proc main_folder send
                    send_error set_win_proc sketchup_window_id], f["names"]
    assert_nil f["module_doc"]
    assert_equal({ "send" => "Send a message off to ruby.",
                   "add_read_handler" => "Change the name of the read handler.",
                   "send_error" => nil,
                   "main_folder" => "Lets us know where our main folder is located ( where this shared library is)",
                   "sketchup_window_id" => "This will try to find the main sketchup window id so we can parent our ui to it",
                   "get_win_proc" => "This will try to get the main sketchup window processing guy",
                   "set_win_proc" => "This will try to set the main sketchup window processing guy",
                   "get_common_appdata" => "Grabs the application data folder",
                   "get_site_packages_folder" => "This lets us know where our site-packages is located" }, f["docs"])
    assert_equal "#{MODULE_FOLDER}/", f["main_folder"]
    assert f["main_folder"].end_with?("//")
    assert_equal COMMON_DATA, f["appdata"]
    assert_equal "#{HOME}/Lib/site-packages", f["site_packages"]
    assert_equal [0, 0, nil], f["windows"]
    assert_equal ["#{MODULE_FOLDER}/", COMMON_DATA, 0], f["extra_arguments"]
    assert_equal({ "send()" => "TypeError", "send(5)" => "TypeError", "send(nul)" => "ValueError",
                   "send_error(bytes)" => "TypeError", "get_win_proc('x')" => "TypeError",
                   "set_win_proc(1)" => "TypeError", "add_read_handler()" => "TypeError" }, f["argument_errors"])
  end

  def test_messages_both_ways_on_the_callers_thread
    assert_nil PythonBridge.send("ab\0cd")
    assert_equal ["AB"], $replies
    assert_equal Encoding::UTF_8, $replies.last.encoding
    assert_nil PythonBridge.send("héllo")
    assert_equal "HÉLLO", $replies.last
    loaded_on, answered_on = facts["threads"]
    assert_equal Thread.current.native_thread_id, loaded_on
    assert_equal Thread.current.native_thread_id, answered_on
  end

  def test_a_nested_send_runs_inside_the_first
    PythonBridge.set_read_handler("nesting_reply")
    $replies.clear
    assert_nil PythonBridge.send("!nest")
    assert_equal ["nest", "INNER", '"after"'], $replies
  end

  def test_add_read_handler_keeps_the_previous_on_error_and_the_last_of_two
    assert_equal "parameter must be callable", ask("reject")
    PythonBridge.send("still here")
    assert_equal "STILL HERE", $replies.last
    assert_equal "registered", ask("two handlers")
    $replies.clear
    PythonBridge.send("x")
    assert_equal ["second: x"], $replies
    PythonBridge.send("back")
    assert_equal "BACK", $replies.last
  end

  def test_a_raise_in_the_ruby_handler_is_dropped
    $raised.clear
    PythonBridge.set_read_handler("raising_reply")
    assert_nil PythonBridge.send("!send twice")
    assert_equal %w[one two], $raised
    PythonBridge.set_read_handler("bridge_reply")
    assert_equal({ "sent" => [1, 1] }, ask("last"))
    PythonBridge.set_read_handler("no_such_method")
    assert_nil PythonBridge.send("!send twice")
    PythonBridge.set_read_handler("bridge_reply")
    assert_equal({ "sent" => [1, 1] }, ask("last"))
  end

  def test_send_error_shows_its_text_as_a_value
    ['say "hi"', 'back\\n slash', 'interpolate #{UI.messages.clear}', "two\nlines", "ünï"].each do |text|
      UI.messages.clear
      assert_equal 1, ask("error", text)
      assert_equal [text], UI.messages
      assert_equal Encoding::UTF_8, UI.messages.last.encoding
    end
    UI.messages.clear
    UI.fail_next = true
    assert_equal 1, ask("error", "boom")
    assert_equal ["boom"], UI.messages
  end

  def test_python_threads_do_not_reach_ruby
    errors = ask("thread")
    assert_equal ["ToRuby is called from a thread the host's Ruby does not know"] * 2, errors
    refute_includes $replies, "from a Python thread"
    assert_empty UI.messages
  end

  # The host thread holds the embedded Python's lock: a call that would wait
  # for it from another Ruby thread raises there, and the rest keep working.
  def test_other_ruby_threads_get_a_thread_error_from_the_python_calls
    foreign = "called from a Ruby thread other than the one that loaded rbpybridge, which holds the embedded Python"
    # A load that went ahead would fail to import and show the host's message box.
    { send: "from a Ruby thread", load_file: "no_module_from_a_thread" }.each do |name, argument|
      outcome = Thread.new do
        PythonBridge.public_send(name, argument)
      rescue ThreadError => e
        e.message
      end.value
      assert_equal "PythonBridge.#{name} is #{foreign}", outcome, name
    end
    refute_includes $replies, "FROM A RUBY THREAD"
    assert_empty UI.messages
    answers = Thread.new do
      [PythonBridge.float_to_hex(1.0), PythonBridge.DoesFileExist(__dir__), PythonBridge.lumoplugin_path,
       PythonBridge.set_read_handler("bridge_reply")]
    end.value
    assert_equal ["3f800000", 1, "#{MODULE_FOLDER}/lumoplugins", nil], answers
    PythonBridge.send("still the host's")
    assert_equal "STILL THE HOST'S", $replies.last
  end

  def test_a_failing_python_handler_reports_nothing_to_ruby
    printed = python_error_output do
      $replies.clear
      assert_nil PythonBridge.send("!raise")
      assert_nil PythonBridge.send("!exit")
      assert_empty $replies
    end
    assert_includes printed, "ValueError: the handler fails"
    assert_includes printed, "SystemExit: 3"
    PythonBridge.send("alive")
    assert_equal "ALIVE", $replies.last
  end

  def test_nil_arguments_give_false_and_strings_nil
    %i[send set_read_handler load_file strip_invalid_chars].each do |name|
      assert_equal false, PythonBridge.public_send(name, nil), name
    end
    assert_nil PythonBridge.set_read_handler("bridge_reply")
    assert_nil PythonBridge.load_file("bridge_state")
    assert_empty UI.messages
    %i[send set_read_handler load_file strip_invalid_chars].each do |name|
      assert_raises(TypeError, name) { PythonBridge.public_send(name, 5) }
    end
    assert_equal %i[DoesFileExist float_to_hex int_to_hex load_file lumoplugin_path send set_read_handler
                    strip_invalid_chars], PythonBridge.singleton_methods.sort
  end

  def test_load_file_imports_only_checked_module_names
    names = ["os; x", "a\nb", "bridge_echo; import bridge_marker", "bridge_echo\nimport bridge_marker",
             "__import__('bridge_marker')", "../bridge_marker", "#{COMMON_DATA}/Tormak/Plo/bridge_marker",
             ".bridge_marker", "bridge_marker.", "bridge..marker", "", " bridge_marker", "bridge_marker\0",
             "brïdge_marker", "bridge-marker"]
    names.each do |name|
      UI.messages.clear
      assert_nil PythonBridge.load_file(name), name.inspect
      assert_equal ["Lumo for Sketchup was not able load, because it could not locate all dependent files"],
                   UI.messages, name.inspect
    end
    refute facts["marker_imported"]
    refute_includes facts["modules"], "bridge_marker"
    UI.messages.clear
    assert_nil PythonBridge.load_file("bridge_marker")
    assert_empty UI.messages
    assert facts["marker_imported"]
  end

  def test_a_failed_import_shows_one_message_box
    printed = python_error_output do
      assert_nil PythonBridge.load_file("no_such_module")
    end
    assert_equal 1, UI.messages.size
    assert_includes printed, "ModuleNotFoundError: No module named 'no_such_module'"
  end

  def test_init_starts_the_core_only_after_its_import_succeeded
    printed = python_error_output do
      assert_nil PythonBridge.load_file("init")
    end
    assert_includes printed, "ImportError: init is told to fail"
    assert_equal 1, UI.messages.size
    refute_includes facts["modules"], "PyLumo"
    python_error_output { assert_nil PythonBridge.load_file("Init") }
    assert_equal 2, UI.messages.size
    refute_includes facts["modules"], "PyLumo"

    PythonBridge.send("!init ok")
    UI.messages.clear
    assert_nil PythonBridge.load_file("init")
    assert_empty UI.messages
    assert_equal ["Lumo for Sketchup"], facts["titles"]
  end

  def test_float_to_hex_gives_the_single_precision_bits
    assert_equal %w[3f800000 00000000 3dcccccd], [1.0, 0, 0.1].map { |x| PythonBridge.float_to_hex(x) }
    [1.0, 0, 0.1, -0.0, -2.5, 1e-45, 1e300, -1e300, Float::INFINITY, 2**70, 7, Rational(1, 3)].each do |x|
      assert_equal format("%08x", [x].pack("e").unpack1("V")), PythonBridge.float_to_hex(x), x.inspect
    end
    # Just above the largest single, nearer to it than to the next power of two:
    # the nearest single is the largest (pack would give infinity).
    assert_equal "7f7fffff", PythonBridge.float_to_hex(3.4028235e38)
    assert_raises(TypeError) { PythonBridge.float_to_hex("1.0") }
    assert_raises(TypeError) { PythonBridge.float_to_hex(nil) }
  end

  def test_int_to_hex_gives_32_bits_and_refuses_more
    { 255 => "000000ff", -1 => "ffffffff", 0 => "00000000", 2**31 - 1 => "7fffffff", -2**31 => "80000000",
      3.9 => "00000003" }.each do |n, hex|
      assert_equal hex, PythonBridge.int_to_hex(n), n.inspect
    end
    [2**31, 2**40, -2**31 - 1, 2**62, 2**64].each do |n|
      assert_raises(RangeError, n.to_s) { PythonBridge.int_to_hex(n) }
    end
    assert_raises(TypeError) { PythonBridge.int_to_hex("1") }
    assert_raises(TypeError) { PythonBridge.int_to_hex(nil) }
  end

  def test_strip_invalid_chars_cuts_at_the_first_control_byte
    { "ab\tcd" => "ab", "caf\xC3\xA9" => "café", "line\n" => "line", "" => "", "a\0b" => "a", "x\x7Fy" => "x",
      "\x1Fz" => "", "plain text ~" => "plain text ~", "\xFF\x80" => "\xFF\x80".b }.each do |text, kept|
      result = PythonBridge.strip_invalid_chars(text.dup.force_encoding("UTF-8"))
      assert_equal kept.b, result.b, text.inspect
      assert_equal Encoding::UTF_8, result.encoding
    end
  end

  def test_does_file_exist
    Dir.mktmpdir("rbpybridge-files") do |dir|
      file = File.join(dir, "é file.txt")
      File.write(file, "x")
      { "" => nil, dir => 1, file => 1, "#{dir}/missing" => nil, "#{file}\0tail" => 1, "relative/missing" => nil }
        .each do |path, answer|
          answer ? assert_equal(answer, PythonBridge.DoesFileExist(path), path) : assert_nil(PythonBridge.DoesFileExist(path), path)
        end
      [nil, 3, false, :sym, [dir]].each { |value| assert_nil PythonBridge.DoesFileExist(value), value.inspect }
    end
  end

  def test_lumoplugin_path_has_two_separators_before_the_folder
    path = PythonBridge.lumoplugin_path
    assert_equal "#{MODULE_FOLDER}/lumoplugins", path
    assert path.end_with?("//lumoplugins")
    assert_equal Encoding::UTF_8, path.encoding
  end

  def test_exports_only_the_entry_point
    library = $LOADED_FEATURES.find { |f| f.end_with?("/rbpybridge.so") }
    out, status = Open3.capture2({ "LD_PRELOAD" => nil }, "nm", "-D", "--defined-only", library)
    assert status.success?
    assert_equal ["Init_rbpybridge"], out.lines.map { |l| l.split.last }
  end

  def test_without_an_installation_the_host_keeps_running
    empty = Dir.mktmpdir("rbpybridge-empty")
    result = run_fresh_ruby({ "XDG_DATA_DIRS" => empty }, <<~RUBY)
      had_stringio = !!defined?(StringIO)
      require "rbpybridge"
      answers = [had_stringio, !!defined?(StringIO), PythonBridge.load_file("os"), PythonBridge.send("x"),
                 UI.messages, PythonBridge.int_to_hex(255)]
      require "json"
      puts JSON.generate(answers)
    RUBY
    assert_equal [false, true, nil, nil,
                  ["Lumo for Sketchup was not able load, because it could not locate all dependent files"],
                  "000000ff"], result
  ensure
    FileUtils.rm_rf(empty)
  end

  # A host that loads extensions with their libraries' symbols kept private:
  # the standard extension modules still find the interpreter's.
  def test_a_host_that_loads_the_bridge_privately
    library = $LOADED_FEATURES.find { |f| f.end_with?("/rbpybridge.so") }
    data = make_common_data("dynload_probe.py" => "import _json, ToRuby\nToRuby.send(_json.__file__)\n")
    result = run_fresh_ruby({ "XDG_DATA_DIRS" => data }, <<~RUBY)
      require "fiddle"
      bridge = Fiddle::Handle.new(#{library.inspect}, Fiddle::RTLD_NOW)
      Fiddle::Function.new(bridge["Init_rbpybridge"], [], Fiddle::TYPE_VOID, need_gvl: true).call
      $replies = []
      def probe_reply(text) = $replies << text
      PythonBridge.set_read_handler("probe_reply")
      answers = [PythonBridge.load_file("dynload_probe"), UI.messages, $replies]
      require "json"
      puts JSON.generate(answers)
    RUBY
    assert_equal [nil, [], ["#{data}/Tormak/Python311/DLLS/#{File.basename(Dir["#{ENV.fetch("BRIDGE_PYTHON_DYNLOAD")}/_json*"].first)}"]],
                 result
  ensure
    FileUtils.rm_rf(data) if data
  end

  def test_init_starts_the_real_front_end_module
    pylumo = Dir[File.join(ENV.fetch("PYLUMO_DIR"), "PyLumo*.so")].first
    data = make_common_data("init.py" => "import ToRuby\n",
                            "pylumo_probe.py" => "import sys, ToRuby\nToRuby.send(sys.modules['PyLumo'].__file__)\n")
    File.symlink(pylumo, File.join(data, "Tormak", "Plo", File.basename(pylumo)))
    result = run_fresh_ruby({ "XDG_DATA_DIRS" => data }, <<~RUBY)
      require "rbpybridge"
      $replies = []
      def probe_reply(text) = $replies << text
      PythonBridge.set_read_handler("probe_reply")
      answers = [PythonBridge.load_file("init"), PythonBridge.load_file("pylumo_probe"), UI.messages.dup, $replies]
      require "json"
      puts JSON.generate(answers)
    RUBY
    assert_equal [nil, nil, [], ["#{data}/Tormak/Python311/../Plo/#{File.basename(pylumo)}"]], result
  ensure
    FileUtils.rm_rf(data) if data
  end
end
