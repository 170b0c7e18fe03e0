# The value classes RbSceneXml.so defines inside the host module when the
# host's classes (the test double) exist as it is required: Vector, Color,
# Transform and Material, with their argument errors.
require "minitest/autorun"
require_relative "host_double"
require "RbSceneXml"

V = LumoForSketchUp::Vector
C = LumoForSketchUp::Color
T = LumoForSketchUp::Transform
M = LumoForSketchUp::Material

class HostClassesTest < Minitest::Test
  def rgb(color) = color.to_s.scan(/[-\d.e+]+/).map(&:to_f)

  def test_the_four_classes_exist_under_the_host_module
    [V, C, T, M].each { |k| assert_equal Object, k.superclass, k.name }
    assert_equal %w[Color Material Transform Vector], LumoForSketchUp.constants.map(&:to_s).sort
  end

  def test_vectors
    [
      ["no arguments", [], "{ 0, 0, 0 }"],
      ["three numbers", [1, 2, 3], "{ 1, 2, 3 }"],
      ["floats, six digits", [0.5, 1.0 / 3, -2.5e7], "{ 0.5, 0.333333, -2.5e+07 }"],
      ["a host vector", [Geom::Vector3d.new(4, 5, 6)], "{ 4, 5, 6 }"],
      ["a host point", [Geom::Point3d.new(7.5, 8, 9)], "{ 7.5, 8, 9 }"],
      ["a vertex at a point", [Sketchup::Vertex.new(Geom::Point3d.new(1, 1, 2))], "{ 1, 1, 2 }"],
      ["another vector", [V.new(3, 2, 1)], "{ 3, 2, 1 }"]
    ].each do |what, args, text|
      v = V.new(*args)
      assert_equal text, v.to_s, what
      assert_equal text, v.to_str, what
    end
    assert_equal [1.0, 2.0, 3.0], V.new(1, 2, 3).to_a
  end

  def test_vector_set_keeps_what_it_cannot_read
    v = V.new(1, 2, 3)
    assert_same v, v.set("x")
    assert_equal "{ 1, 2, 3 }", v.to_s
    # A vertex whose position is a vertex again is not followed.
    v.set(Sketchup::Vertex.new(Sketchup::Vertex.new(Geom::Point3d.new(9, 9, 9))))
    assert_equal "{ 1, 2, 3 }", v.to_s
    assert_same v, v.set
    assert_equal "{ 0, 0, 0 }", v.to_s
  end

  def test_vector_errors
    [
      [[1, 2], "invalid parameter count - LumoForSketchUp::Vector#set"],
      [[1, 2, 3, 4], "invalid parameter count - LumoForSketchUp::Vector#set"],
      [[Geom::Vector3d.new(1, 2)].tap { |a| a[0].instance_variable_set(:@xyz, [1, 2]) },
       "invalid Geom::Vector3d#[] result - LumoForSketchUp::Vector#set"],
      [[Geom::Point3d.new.tap { |p| p.instance_variable_set(:@xyz, nil) }],
       "invalid Geom::Point3d#[] result - LumoForSketchUp::Vector#set"],
      [[Sketchup::Vertex.new(nil)], "invalid Geom::Vertex#position result - LumoForSketchUp::Vector#set"]
    ].each do |args, message|
      error = assert_raises(ArgumentError, args.inspect) { V.new(*args) }
      assert_equal message, error.message
    end
    assert_raises(TypeError) { V.new(1, "2", 3) }
    assert_raises(TypeError) { V.new(Geom::Vector3d.new(1, :two, 3)) }
    # Self must be exactly a Vector.
    error = assert_raises(ArgumentError) { Class.new(V).new }
    assert_equal "invalid self - LumoForSketchUp::Vector#set", error.message
    error = assert_raises(ArgumentError) { Class.new(C).new }
    assert_equal "invalid self in LumoForSketchUp::Color#initialize", error.message
  end

  def test_a_value_read_before_initialize_is_zero
    assert_equal "{ 0, 0, 0 }", V.allocate.to_s
    assert_equal [0.0, 0.0, 0.0], V.allocate.to_a
    assert_equal "{ 0, 0, 0 }", C.allocate.to_s
    assert_equal "{ 0, 0, 0 }\n" * 4, T.allocate.to_s
    # Copies are allocated too.
    assert_equal "{ 0, 0, 0 }", V.new(1, 2, 3).dup.to_s
  end

  def test_colors
    [
      ["Integers over 255", [255, 0, 0], [1, 0, 0]],
      ["a Float first", [1.0, 0, 0], [1, 0, 0]],
      ["an Integer first", [1, 0.5, 0], [1 / 255.0, 0, 0]],
      ["plain floats", [0.25, 0.5, 2.0], [0.25, 0.5, 2.0]],
      ["a host colour", [Sketchup::Color.new(51, 102, 255)], [0.2, 0.4, 1.0]],
      ["another colour", [C.new(0.5, 0.5, 0.5)], [0.5, 0.5, 0.5]],
      ["nothing", [], [0, 0, 0]]
    ].each do |what, args, expected|
      rgb(C.new(*args)).zip(expected).each { |got, want| assert_in_delta want, got, 1e-6, what }
    end
    c = C.new(0.25, 0.5, 0.75)
    [[1, 2], [1, 2, 3, 4], [0.5, 0.5, 0.5, 0.5, 0.5]].each do |args|
      assert_same c, c.set(*args), args.inspect
      assert_equal "{ 0.25, 0.5, 0.75 }", c.to_s, args.inspect
    end
  end

  def test_color_errors
    three = "LumoForSketchUp::Color#initialize - invalid arguments: when passing 3 they must be fixnum / floats"
    [
      [["1", 2, 3], three],
      [[2**70, 0, 0], three],
      [["red"], "LumoForSketchUp::Color#initialize - invalid single argument: must be Sketchup::Color or " \
                "LumoForSketchUp::Color"],
      [[Sketchup::Color.new(1, 2, 3).tap { |c| c.instance_variable_set(:@rgba, [1, 2]) }],
       "LumoForSketchUp::Color#initialize - invalid to_a in 1 argc color init"]
    ].each do |args, message|
      error = assert_raises(ArgumentError, args.inspect) { C.new(*args) }
      assert_equal message, error.message
    end
    assert_raises(TypeError) { C.new(1.0, "x", 0) }
  end

  def test_transforms
    identity = [1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0]
    assert_equal identity, T.new.to_a
    assert_equal "{ 1, 0, 0 }\n{ 0, 1, 0 }\n{ 0, 0, 1 }\n{ 0, 0, 0 }\n", T.new.to_s
    # Elements 3, 7, 11 and 15 are not read.
    sixteen = [1, 2, 3, 99, 4, 5, 6, 99, 7, 8, 9, 99, 10, 11, 12, 99]
    assert_equal (1..12).to_a, T.new(sixteen).to_a
    assert_equal (1..12).to_a, T.new(Geom::Transformation.new(sixteen)).to_a
    assert_equal (1..12).to_a, T.new(T.new(sixteen)).to_a
    columns = [V.new(1, 2, 3), V.new(4, 5, 6), V.new(7, 8, 9), V.new(10, 11, 12)]
    assert_equal (1..12).to_a, T.new(*columns).to_a
    host = [Geom::Vector3d.new(1, 2, 3), Geom::Vector3d.new(4, 5, 6), Geom::Vector3d.new(7, 8, 9),
            Geom::Point3d.new(10, 11, 12)]
    assert_equal (1..12).to_a, T.new(*host).to_a
    t = T.new(sixteen)
    assert_same t, t.set
    assert_equal identity, t.to_a
  end

  # Matrix columns a, b and offset as in the math type: (A * B).m = A.m B.m,
  # (A * B).offset = A.m B.offset + A.offset.
  def test_products
    scale = T.new([2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1])
    turn = T.new([0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1])
    product = scale * turn
    assert_instance_of T, product
    assert_equal [0, 2, 0, -2, 0, 0, 0, 0, 2, 11, 2, 3], product.to_a
    assert_equal [2, 0, 0, 0, 2, 0, 0, 0, 2, 1, 2, 3], scale.to_a
    assert_nil scale * "not a transform"
    assert_nil scale * V.new
    assert_same scale, (scale.send(:"*=", turn))
    assert_equal [0, 2, 0, -2, 0, 0, 0, 0, 2, 11, 2, 3], scale.to_a
  end

  def test_transform_errors
    [
      [[(1..15).to_a], "LumoForSketchUp::Transform#initialize - invalid ruby array length - should be 16"],
      [[(1..17).to_a], "LumoForSketchUp::Transform#initialize - invalid ruby array length - should be 16"],
      [[Geom::Transformation.new(nil)], "LumoForSketchUp::Transform#initialize - Geom::Transformation#to_a failed"],
      [["x"], "LumoForSketchUp::Transform#initialize - 1 arg version should be a Geom::Transformation / " \
              "LumoForSketchUp::Transform / an array with 16 doubles"],
      [[V.new, V.new, V.new, 1], "LumoForSketchUp::Transform#initialize - 4 argument version should be 3 " \
                                 "Sketchup::Vector3d / 1 Sketchup::Point3d or 4 LumoForSketchUp::Vector"],
      [[1, 2, 3, 4], "LumoForSketchUp::Transform#initialize - 4 argument version should be 3 Sketchup::Vector3d / " \
                     "1 Sketchup::Point3d or 4 LumoForSketchUp::Vector"],
      [[1, 2], "LumoForSketchUp::Transform#initialize - invalid argument count"]
    ].each do |args, message|
      error = assert_raises(ArgumentError, args.inspect) { T.new(*args) }
      assert_equal message, error.message
    end
    assert_raises(TypeError) { T.new(Array.new(16, "x")) }
    error = assert_raises(ArgumentError) { Class.new(T).new.to_a }
    assert_equal "invalid self - LumoForSketchUp::Transform#to_a", error.message
  end

  def test_materials
    m = M.new
    assert_equal [0, 1.0, false, "", ""], [m.type, m.alpha, m.use_alpha, m.name, m.texture]
    assert_instance_of C, m.color
    assert_equal "{ 0, 0, 0 }", m.color.to_s
    assert_same m, m.send(:use_alpha=, true)
    assert_equal true, m.use_alpha
    assert_nil m.send(:initialize)
    assert_equal false, m.use_alpha
    # Setters answer self, or nil with the value unchanged.
    [
      [:type=, 2, :type, 2, true], [:type=, 2.0, :type, 0, false], [:alpha=, 0.25, :alpha, 0.25, true],
      [:alpha=, 1, :alpha, 1.0, false], [:use_alpha=, nil, :use_alpha, false, false],
      [:name=, "Caf\u00e9", :name, "Caf\u00e9", true],
      [:texture=, "C:\\maps\\b.png", :texture, "C:\\maps\\b.png", true],
      [:color=, 5, :to_s, M.new.to_s, false]
    ].each do |setter, value, getter, after, answers_self|
      fresh = M.new
      answer = fresh.send(setter, value)
      assert_equal after, fresh.send(getter), "#{setter} #{value.inspect}"
      assert_same(answers_self ? fresh : nil, answer, "#{setter} #{value.inspect}")
    end
    assert_same m, m.send(:color=, C.new(0.5, 0.25, 1.0))
    assert_equal "{ 0.5, 0.25, 1 }", m.color.to_s
  end

  def test_material_text
    m = M.new
    m.name = "Brick"
    m.color = C.new(0.5, 0.25, 1.0)
    m.alpha = 0.75
    m.use_alpha = true
    m.texture = "/maps/b.png"
    assert_equal "Name: Brick\tColor: [ 0.5, 0.25, 1]\n\nAlpha: 0.75\tUse Alpha: 1\nTexture: /maps/b.png", m.to_s
  end

  def test_material_comparison
    a = M.new.tap { |m| m.name = "Brick"; m.texture = "C:/Maps/B.PNG" }
    b = M.new.tap { |m| m.name = "BRICK"; m.texture = "c:/maps/b.png" }
    assert a.is_equal?(b)
    refute a.not_equal?(b)
    b.alpha = 0.5
    refute a.is_equal?(b)
    assert a.not_equal?(b)
    [[:is_equal?, "=="], [:not_equal?, "!="]].each do |method, op|
      [nil, false, "x", C.new].each do |other|
        error = assert_raises(RuntimeError) { a.send(method, other) }
        assert_equal "[LumoForSketchUp::Material##{op}] - argument 1 expected to be of type " \
                     "LumoForSketchUp::Material\n", error.message
      end
    end
  end

  # Values made and dropped under collection at every allocation: payloads go
  # back to their pools through the free functions.
  def test_values_under_gc_stress
    texts = []
    GC.stress = true
    4.times do |i|
      texts << V.new(i, 0, 0).to_s << C.new(i, 0, 0).to_s << T.new.to_a.size.to_s
      texts << M.new.tap { |m| m.type = i }.type.to_s
    end
  ensure
    GC.stress = false
    GC.compact
    assert_equal 16, texts.size
    assert_equal "{ 3, 0, 0 }", texts[-4]
  end
end
