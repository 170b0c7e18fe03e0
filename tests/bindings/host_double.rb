# A test double of the host's Ruby API as RbSceneXml calls it: Sketchup
# (active model, materials, attribute dictionaries, operations), Geom, the
# message boxes of UI with scripted answers, and the host integration's own
# LumoForSketchUp methods. Every call is logged with its receiver's label and
# its arguments in HostLog.calls; HostLog.effects leaves out the calls that
# only read.
module HostLog
  READS = %i[active_model materials count length [] name display_name attribute_dictionary path texture filename
             position to_a casecmp color alpha].freeze

  @calls = []

  class << self
    attr_reader :calls

    def record(*call)
      @calls << call
      nil
    end

    def clear = @calls.clear
    def effects = @calls.reject { |c| READS.include?(c[1]) }
    def of(name) = @calls.select { |c| c[1] == name }
  end
end

# Warnings of the interpreter are logged too (rb_warn goes through Warning.warn).
module Warning
  def self.warn(text, **)
    HostLog.record("Warning", :warn, text)
    nil
  end
end

MB_OK = 0
MB_YESNO = 4

module UI
  @answers = []

  class << self
    # The answers of the Yes/No boxes, in order: a value to return, or
    # :raise to raise. Without an answer a box answers 7 (No).
    attr_accessor :answers

    def messagebox(text, type = MB_OK)
      HostLog.record("UI", :messagebox, text, type)
      return 1 unless type == MB_YESNO

      answer = @answers.empty? ? 7 : @answers.shift
      raise "the box was closed" if answer == :raise

      answer
    end
  end
end

module Geom
  # Three coordinates; to_a is logged under the class's own name.
  module Coordinates
    def initialize(x = 0, y = 0, z = 0)
      @xyz = [x, y, z]
    end

    def to_a
      HostLog.record(self.class.name.split("::").last, :to_a)
      @xyz.dup
    end
  end

  class Vector3d
    include Coordinates
  end

  class Point3d
    include Coordinates
  end

  class Transformation
    IDENTITY = [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1].freeze

    def initialize(values = IDENTITY)
      @values = values
    end

    def to_a
      HostLog.record("Transformation", :to_a)
      @values&.dup
    end
  end
end

module Sketchup
  # Answers itself from []=, as the host's dictionaries do.
  class AttributeDictionary
    def initialize
      @values = {}
    end

    def [](key) = @values[key]

    def []=(key, value)
      HostLog.record("dictionary", :[]=, key, value.is_a?(Array) ? "#{value.size} values" : value)
      @values[key] = value
      self
    end

    def delete_key(key)
      HostLog.record("dictionary", :delete_key, key)
      @values.delete(key)
    end

    def keys = @values.keys
  end

  class Entity
    attr_reader :label

    def initialize(label)
      @label = label
      @dictionaries = {}
    end

    def attribute_dictionary(name, create = false)
      HostLog.record(@label, :attribute_dictionary, name, create)
      create ? (@dictionaries[name] ||= AttributeDictionary.new) : @dictionaries[name]
    end

    # For the tests: a value of a dictionary, without logging.
    def stored(dictionary, key) = @dictionaries[dictionary]&.[](key)
    def stored_keys(dictionary) = @dictionaries[dictionary]&.keys || []

    def store(dictionary, key, value)
      (@dictionaries[dictionary] ||= AttributeDictionary.new).instance_variable_get(:@values)[key] = value
    end

    def material = @material

    def material=(material)
      HostLog.record(@label, :material=, material&.label)
      @material = material
    end
  end

  class Color
    def initialize(r, g, b, a = 255)
      @rgba = [r, g, b, a]
    end

    def to_a
      HostLog.record("Color", :to_a)
      @rgba.dup
    end
  end

  class Vertex < Entity
    def initialize(position)
      super("vertex")
      @position = position
    end

    def position
      HostLog.record(@label, :position)
      @position
    end
  end

  class Texture
    attr_reader :filename

    def initialize(filename)
      @filename = filename
    end
  end

  class Material < Entity
    attr_writer :display_name

    def initialize(name)
      super(name)
      @name = name
      @alpha = 1.0
      @color = Sketchup::Color.new(255, 255, 255)
    end

    def name = @name
    def display_name = @display_name || @name
    def texture = @texture
    # The colour as the host keeps it; the components set last.
    def color = @color
    def rgb = @color.instance_variable_get(:@rgba)[0, 3]
    def alpha = @alpha

    def color=(value)
      HostLog.record(@label, :color=, value)
      @color = Sketchup::Color.new(*value.to_a[0, 3])
    end

    def alpha=(value)
      HostLog.record(@label, :alpha=, value)
      @alpha = value
    end

    def texture=(file)
      HostLog.record(@label, :texture=, file)
      @texture = file && Sketchup::Texture.new(file)
    end
  end

  class Materials
    def initialize
      @list = []
    end

    def count = @list.size
    def length = @list.size
    def to_a = @list.dup

    def [](which)
      which.is_a?(Integer) ? @list[which] : @list.find { |m| m.name == which }
    end

    def add(name)
      HostLog.record("materials", :add, name)
      Sketchup::Material.new(name).tap { |m| @list << m }
    end

    def remove(material) = @list.delete(material)
  end

  class Model < Entity
    attr_accessor :path, :materials, :start_answer, :commit_answer

    def initialize(path = "")
      super("model")
      @path = path
      @materials = Materials.new
      @start_answer = true
      @commit_answer = true
    end

    def start_operation(name)
      HostLog.record(@label, :start_operation, name)
      @start_answer
    end

    def commit_operation
      HostLog.record(@label, :commit_operation)
      @commit_answer
    end

    def abort_operation
      HostLog.record(@label, :abort_operation)
      true
    end
  end

  class << self
    attr_accessor :active_model
  end
end

# The host integration's scripts.
module LumoForSketchUp
  class << self
    # What grab_all_entities answers.
    attr_accessor :entities
    # When set, what convert_material answers instead of a Material value.
    attr_accessor :conversion

    def grab_all_entities
      HostLog.record("LumoForSketchUp", :grab_all_entities)
      @entities
    end

    def find_skp_material(name)
      HostLog.record("LumoForSketchUp", :find_skp_material, name)
      Sketchup.active_model&.materials&.[](name)
    end

    def evaluate_material(material)
      HostLog.record("LumoForSketchUp", :evaluate_material, material&.label)
    end

    def hack_delete_skp_material(material)
      HostLog.record("LumoForSketchUp", :hack_delete_skp_material, material&.label)
      Sketchup.active_model&.materials&.remove(material)
    end

    # The host material's colour, alpha and image as a Material value.
    def convert_material(material)
      HostLog.record("LumoForSketchUp", :convert_material, material&.label)
      return @conversion unless @conversion.nil?

      value = LumoForSketchUp::Material.new
      value.name = material.name
      value.color = LumoForSketchUp::Color.new(material.color)
      value.alpha = material.alpha.to_f
      value.use_alpha = material.alpha < 1.0
      if material.texture
        value.texture = material.texture.filename
        value.type = 1
      end
      value
    end
  end
end
