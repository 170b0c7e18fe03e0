# RbSceneXml.so loaded by the real interpreter: its module functions, its
# exports, and stored lights and materials packed with Array#pack turned
# into XML that xmllint checks and Python's xml.etree reads back.
require "minitest/autorun"
require "json"
require "open3"
require "tempfile"
require "RbSceneXml"

# Helpers run without the sanitizer runtime that may be preloaded into ruby.
CLEAN_ENV = { "LD_PRELOAD" => nil }.freeze

PARSE_ASSET = <<~PY.freeze
  import json, sys, xml.etree.ElementTree as ET
  root = ET.fromstring(sys.stdin.read())
  params = []
  for p in root.iter("parameter"):
      v = p.find("value")
      if p.get("type") == "transform":
          value = [[float(c.text) for c in vec] for vec in v.findall("vector")]
      elif p.get("type") == "vector":
          value = [float(c.text) for c in v.find("vector")]
      elif len(v):
          value = [float(c.text) for c in v]
      else:
          value = v.text
      params.append([p.get("name"), p.get("type"), value])
  plugin = root.find("plugin/lumoplugin")
  print(json.dumps({"tag": root.tag, "url": root.get("url"), "type": root.get("type"),
                    "plugin": plugin.get("name"), "params": params}))
PY

PARSE_MATERIAL = <<~PY.freeze
  import json, sys, xml.etree.ElementTree as ET
  root = ET.fromstring(sys.stdin.read())
  assets = []
  for a in root.findall("Asset"):
      params = a.findall("plugin/lumoplugin/parameters/parameter")
      refs = []
      for p in params:
          if p.get("type") == "plugin":
              refs += [v.text for v in p.findall("value")]
          if p.get("listType") == "plugin":
              refs += [e.text for e in p.findall("value/list/entry")]
      assets.append({"url": a.get("url"), "layout": a.get("layout"), "type": a.get("type"),
                     "plugin": a.find("plugin/lumoplugin").get("name"),
                     "params": [p.get("name") for p in params], "refs": refs})
  print(json.dumps({"tag": root.tag, "assets": assets}))
PY

IDENTITY = [1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0].freeze

# Record bytes, field by field, as the stored records lay them out.
module Pack
  module_function

  def version(minor, major = 0) = [major, minor].pack("S<S<").bytes
  def floats(*v) = v.pack("e*").bytes
  def uints(*v) = v.pack("L<*").bytes
  def ints(*v) = v.pack("l<*").bytes
  def flags(*v) = v.map { |f| f ? 1 : 0 }
  def keyframes(transform = IDENTITY) = version(1) + uints(1, 8) + [0.0].pack("E").bytes + floats(*transform)

  def omni(minor = 4)
    case minor
    when 4
      version(4) + floats(1, 1, 1, 0, 0, 0, 0.005, 0, 0, 30, 1) + ints(0) + uints(500, 1000) + ints(3) +
        flags(true, true) + uints(8) + floats(0) + floats(*IDENTITY) + flags(true, true)
    when 2
      version(2) + floats(0.5, 0.5, 0.5, 0, 0, 30, 1) + uints(500, 1000) + ints(3) + flags(true, true) +
        uints(8) + floats(0) + floats(*IDENTITY)
    end
  end

  def directional(minor = 4)
    case minor
    when 4
      version(4) + floats(1, 1, 1, 0, 0, 0, 0, 1, 1) + uints(1000, 500) + ints(3) + flags(true, true) +
        uints(8) + floats(0) + keyframes
    when 1
      version(1) + floats(1, 1, 1, 0, 1, 1) + uints(1000, 500) + ints(3) + flags(true)
    end
  end

  def ies_minor1
    path = "C:/ies/lamp.ies".b
    version(1) + floats(*IDENTITY) + floats(1, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0.005) + uints(8, 1000, 8) +
      flags(true, true, false) + uints(path.bytesize) + path.bytes
  end

  def sphere
    version(2) + floats(*IDENTITY) + floats(1, 1, 1, 0, 0, 0, 0, 0.005, 1, 1) + uints(500, 1000, 0, 8) +
      flags(true, true, false, false, false, true, true, true)
  end

  # Materials: the kind codes of the bump, displaced and layered materials,
  # then their records.
  BUMP = 3
  DISPLACED = 9
  LAYERED = 1

  def text(s) = uints(s.bytesize) + s.b.bytes
  def base(name) = version(2) + text(name) + text("")
  def diffuse_layer
    ints(2) + version(3) + floats(0.5, 0.5, 0.5, 0, 0, 0, 1, 1) + flags(false, false) + version(4) +
      text("BRDFDiffuse") + flags(true, false, false)
  end
  def layered(name) = version(4) + uints(1) + diffuse_layer + ints(1, 0, 1, 1) + base(name) + ints(0)
  def acolor_slot = flags(true) + ints(5) + version(1) + floats(0.25, 0.5, 0.75, 1)

  def displaced(name, inner)
    version(2) + base(name) + flags(true) + ints(LAYERED) + inner + acolor_slot + floats(1, 0.5, 4) +
      ints(128, 1, 1, 0)
  end

  def bump(name, inner) = version(3) + floats(0.5) + acolor_slot + ints(DISPLACED) + inner + base(name)

  def sun
    version(4) + floats(0, 0, 1, 0, 3, 2, 1, 1, 50, 150, 0.35) + ints(500, 1000, 8) + flags(true) +
      uints(3) + "{x}".bytes + uints(3) + "Sky".bytes + flags(true, false) + keyframes
  end
end

class MyArray < Array; end

# Defined after the extension was required, so its host steps stay without
# the host's classes: the message boxes and the model the scene upgrade would
# ask for, and an entity that keeps the settings record.
module UI
  @calls = []

  class << self
    attr_reader :calls

    def messagebox(*args)
      @calls << args
      6
    end
  end
end
MB_YESNO = 4

class SettingsEntity
  def initialize(bytes) = (@dictionary = { "serial_data" => bytes })
  def attribute_dictionary(name, _create) = name == "{DD17A615-9867-4806-8F46-B37031D7F153}" ? @dictionary : nil
  def path = "/nowhere/model.skp"
end

module Sketchup
  def self.active_model = SettingsEntity.new([])
end

class RbSceneXmlTest < Minitest::Test
  def asset(xml)
    out, status = Open3.capture2(CLEAN_ENV, "/usr/bin/python3", "-c", PARSE_ASSET, stdin_data: xml)
    assert status.success?, "python could not read:\n#{xml}"
    JSON.parse(out)
  end

  def param(doc, name) = doc["params"].find { |p| p[0] == name }&.last

  def test_module_functions_and_their_arities
    expected = { old_deserialize: 1, serialize_to_xml: 1, convert_material: 2, convert_light: 2 }
    assert_equal expected.keys.sort, RbSceneXml.singleton_methods.sort
    expected.each do |name, arity|
      assert_equal arity, RbSceneXml.method(name).arity, name
      [arity - 1, arity + 1].each do |count|
        assert_raises(ArgumentError, "#{name} with #{count}") { RbSceneXml.send(name, *Array.new(count, 0)) }
      end
    end
    assert_nil RbSceneXml.old_deserialize(nil)
    assert_match(/\A<Assets>\n.*<\/Assets>\n\z/m, RbSceneXml.serialize_to_xml(nil))
    assert_nil RbSceneXml.convert_material([1], 0)
  end

  def material_document(xml)
    Tempfile.create(["material", ".xml"]) do |f|
      f.write(xml)
      f.flush
      _, err, status = Open3.capture3(CLEAN_ENV, "xmllint", "--noout", f.path)
      assert status.success?, "xmllint: #{err}"
    end
    out, status = Open3.capture2(CLEAN_ENV, "/usr/bin/python3", "-c", PARSE_MATERIAL, stdin_data: xml)
    assert status.success?, "python could not read:\n#{xml}"
    JSON.parse(out)
  end

  def test_a_bump_around_a_displacement_is_one_flattened_asset
    bump_group = %w[bump_on bump_tex_mult bump_tex]
    displace_group = %w[displace_on displace_shift displace_edge_length displace_tex_mult displace_max_subdivs
                        displace_continuity displace_view_dependent displace_use_globals displace_tex]
    ["Bumpy", "A&B <1>"].each do |name|
      bytes = Pack.bump(name, Pack.displaced("Disp", Pack.layered("Inner")))
      doc = material_document(RbSceneXml.convert_material(bytes, Pack::BUMP))
      assert_equal "Assets", doc["tag"]
      materials = doc["assets"].select { |a| a["type"] == "material" }
      assert_equal [["deflmmat", "/#{name}", "MtlTormak"]], materials.map { |a| a.values_at("layout", "url", "plugin") }
      assert_equal %w[double_sided brdfs] + bump_group + displace_group, materials[0]["params"]
      assert_equal ["/#{name}/bump_tex/TexAColor", "/#{name}/displace_tex/TexAColor", "/#{name}/BRDFDiffuse"],
                   doc["assets"][0..2].map { |a| a["url"] }
      seen = []
      doc["assets"].each do |a|
        a["refs"].each { |r| assert_includes seen, r, "#{a["url"]} refers to #{r}" }
        seen << a["url"]
      end
      assert_equal 3, materials[0]["refs"].size
    end
  end

  # A new all-settings record as the settings probe writes it.
  def default_settings_record
    out, status = Open3.capture2(CLEAN_ENV, ENV.fetch("SETTINGS_PROBE"), "default", "all")
    assert status.success?
    [out.strip].pack("H*").bytes
  end

  def test_without_the_host_classes_old_records_read_and_nothing_is_asked
    refute defined?(LumoForSketchUp)
    settings = default_settings_record
    no_materials = Pack.version(2) + Pack.uints(0, 0)
    [[1, settings], [5, settings + no_materials], [6, settings + no_materials]].each do |minor, body|
      assert_equal true, RbSceneXml.old_deserialize(SettingsEntity.new(Pack.version(minor) + body)), "minor #{minor}"
    end
    assert_equal [], UI.calls
    assert_equal false, RbSceneXml.old_deserialize(SettingsEntity.new(Pack.version(7) + settings + no_materials))
    assert_equal false, RbSceneXml.old_deserialize(SettingsEntity.new([]))
    assert_equal false, RbSceneXml.old_deserialize(Object.new)
    assert_includes RbSceneXml.serialize_to_xml(:anything), "name=\"img_width\""
  end

  def test_materials_that_give_nil_or_no_asset
    record = Pack.bump("B", Pack.displaced("Disp", Pack.layered("Inner")))
    assert_nil RbSceneXml.convert_material(record, 99)
    assert_nil RbSceneXml.convert_material(record, Pack::LAYERED)
    assert_nil RbSceneXml.convert_material(record[0..-2], Pack::BUMP)
    assert_nil RbSceneXml.convert_material([], Pack::BUMP)
    assert_raises(TypeError) { RbSceneXml.convert_material(record, "3") }
    # A multi-material holding a layered one has no layout of its own.
    multi = Pack.version(2) + Pack.uints(1) + Pack.ints(Pack::LAYERED) + Pack.layered("Sub") + Pack.base("M")
    assert_equal "<Assets>\n</Assets>\n", RbSceneXml.convert_material(multi, 2)
    xml = RbSceneXml.convert_material(Pack.layered("Caf\u00e9"), Pack::LAYERED)
    assert_equal Encoding::UTF_8, xml.encoding
    assert_includes xml, "url=\"/Caf\u00e9\""
  end

  def test_exports_exactly_the_entry_and_the_environment_operation
    library = $LOADED_FEATURES.find { |f| f.end_with?("/RbSceneXml.so") }
    out, status = Open3.capture2(CLEAN_ENV, "nm", "-D", "--defined-only", library)
    assert status.success?
    names = out.lines.map { |l| l.split.last }.sort
    assert_equal ["Init_RbSceneXml",
                  "_ZNK11TmkLumoCore26KelSequenceDataEnvironment18computeEnvironmentERKN6LUtils11LumoContextE"], names
  end

  def test_an_omni_record_becomes_one_asset
    bytes = Pack.omni
    assert_equal 124, bytes.size
    doc = asset(RbSceneXml.convert_light(bytes, 2))
    assert_equal ["Asset", "/LightOmni", "light", "LightOmni"], doc.values_at("tag", "url", "type", "plugin")
    assert_equal %w[color shadowColor cutoffThreshold shadowBias decay intensity shadowRadius units photonSubdivs
                    causticSubdivs shadowSubdivs enabled shadows affectDiffuse affectSpecular transform],
                 doc["params"].map(&:first)
    assert_equal "30", param(doc, "intensity")
    assert_equal [[1, 0, 0], [0, 1, 0], [0, 0, 1], [0, 0, 0]], param(doc, "transform")
    assert_equal "transform", doc["params"].last[1]
  end

  def test_older_minors_keep_their_defaults
    [
      ["directional 0.1", Pack.directional(1), 0, { "shadowColor" => [0, 0, 0], "shadowSubdivs" => "8" }],
      ["omni 0.2", Pack.omni(2), 2, { "cutoffThreshold" => "0.005", "color" => [0.5, 0.5, 0.5] }],
      ["IES 0.1", Pack.ies_minor1, 6, { "intensity" => "1", "ies_file" => "C:/ies/lamp.ies" }]
    ].each do |what, bytes, kind, values|
      xml = RbSceneXml.convert_light(bytes, kind)
      refute_nil xml, what
      doc = asset(xml)
      values.each { |name, value| assert_equal value, param(doc, name), "#{what}: #{name}" }
    end
    assert_equal 130, Pack.directional.size
    assert_equal "/MayaLightDirect", asset(RbSceneXml.convert_light(Pack.directional, 0))["url"]
  end

  def test_calls_that_give_nil
    omni = Pack.omni
    [
      ["kind 1", omni, 1], ["kind 8", omni, 8], ["kind -1", omni, -1], ["empty array", [], 2],
      ["array subclass", MyArray.new(omni), 2], ["a string", omni.pack("C*"), 2],
      ["major 1", Pack.version(4, 1) + omni.drop(4), 2], ["minor 0", Pack.version(0) + omni.drop(4), 2],
      ["minor 5", Pack.version(5) + omni.drop(4), 2], ["last byte missing", omni[0..-2], 2]
    ].each do |what, bytes, kind|
      assert_nil RbSceneXml.convert_light(bytes, kind), what
    end
  end

  def test_byte_values_keep_their_low_eight_bits
    omni = Pack.omni
    plain = RbSceneXml.convert_light(omni, 2)
    assert_equal plain, RbSceneXml.convert_light(omni.map { |b| b + 256 }, 2)
    enabled_at = 4 + 4 * 11 + 4 * 4  # after the version, eleven floats and four integers
    assert_equal [1, 1], omni[enabled_at, 2]
    cleared = omni.dup.tap { |b| b[enabled_at] = 256 }
    set = omni.dup.tap { |b| b[enabled_at] = 511 }
    assert_equal "0", param(asset(RbSceneXml.convert_light(cleared, 2)), "enabled")
    assert_equal "1", param(asset(RbSceneXml.convert_light(set, 2)), "enabled")
  end

  def test_the_interpreters_conversion_errors_reach_the_script
    [[[1, "x", 3], 2], [Pack.omni, "two"], [Pack.omni, nil], [[1, Object.new], 2]].each do |bytes, kind|
      assert_raises(TypeError) { RbSceneXml.convert_light(bytes, kind) }
    end
    assert_raises(RangeError) { RbSceneXml.convert_light(Pack.omni, 2**40) }
    assert_equal 2.0.to_i, 2
    refute_nil RbSceneXml.convert_light(Pack.omni, 2.0)
    refute_nil RbSceneXml.convert_light(Pack.omni, 2)
  end

  def test_sphere_and_sun
    assert_equal "", RbSceneXml.convert_light(Pack.sphere, 7)
    doc = asset(RbSceneXml.convert_light(Pack.sun, 5))
    assert_equal "/SunLight", doc["url"]
    assert_equal "3", param(doc, "turbidity")
    assert_equal [0, 0, 1], param(doc, "up_vector")
  end

  # Every round starts with calls under full-marking stress and goes on with
  # a collection at every allocation, then compacts, so a VALUE that C++ kept
  # without pinning it would go stale.
  def test_repeated_calls_under_gc_stress_and_compaction
    bytes = Pack.omni
    expected = RbSceneXml.convert_light(bytes, 2)
    calls = same = 0
    10.times do
      500.times do |i|
        GC.stress = i < 10 ? true : 1
        same += 1 if RbSceneXml.convert_light(bytes, 2) == expected
        calls += 1
      ensure
        GC.stress = false
      end
      GC.compact
    end
    assert_equal [5000, 5000], [calls, same]
  end
end
