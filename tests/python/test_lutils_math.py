"""The LUtils functions and the methods of the value types against plain
Python arithmetic on random values (each value read back from the object,
so both sides start from the same single-precision numbers)."""

import math
import random

import pytest

import PyLumo

LUtils = PyLumo.LUtils
TOL = 1e-6


# Plain-Python references: vectors are 3-lists, matrices lists of three
# columns, M * v = v.x c0 + v.y c1 + v.z c2.
def vec(v):
    return [v.x, v.y, v.z]


def mat(m):
    return [vec(c) for c in m.f]


def tra(t):
    return mat(t.m), vec(t.offs)


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def cross(a, b):
    return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]


def scale(a, s):
    return [x * s for x in a]


def add(a, b):
    return [x + y for x, y in zip(a, b)]


def m_v(m, v):
    return [sum(m[c][r] * v[c] for c in range(3)) for r in range(3)]


def v_m(v, m):
    return [dot(v, m[c]) for c in range(3)]


def m_m(a, b):
    return [m_v(a, b[c]) for c in range(3)]


def transpose(m):
    return [[m[r][c] for r in range(3)] for c in range(3)]


def inverse(m):
    # Row r, column c of the inverse: cofactor (c, r) over the determinant.
    a = transpose(m)  # a[r][c]

    def cof(r, c):
        r0, r1, c0, c1 = (r + 1) % 3, (r + 2) % 3, (c + 1) % 3, (c + 2) % 3
        return a[r0][c0] * a[r1][c1] - a[r0][c1] * a[r1][c0]

    det = sum(a[0][c] * cof(0, c) for c in range(3))
    return [[cof(c, r) / det for r in range(3)] for c in range(3)]


def unit(v):
    n = math.sqrt(dot(v, v))
    return scale(v, 1.0 / n) if n > 0 else v


def rodrigues(v, axis):
    angle = math.sqrt(dot(axis, axis))
    if angle == 0:
        return v
    k = scale(axis, 1.0 / angle)
    c, s = math.cos(angle), math.sin(angle)
    return add(add(scale(v, c), scale(cross(k, v), s)), scale(k, dot(k, v) * (1 - c)))


def close(got, want, tol=TOL):
    if isinstance(want, (list, tuple)):
        assert len(got) == len(want)
        for g, w in zip(got, want):
            close(g, w, tol)
    else:
        assert abs(got - want) <= tol * max(1.0, abs(want)), (got, want)


rng = random.Random(20240611)


def rvec():
    return LUtils.Vector(rng.uniform(-1, 1), rng.uniform(-1, 1), rng.uniform(-1, 1))


def rmat():
    # Diagonally dominant: well away from singular.
    cols = [[rng.uniform(-0.5, 0.5) for _ in range(3)] for _ in range(3)]
    for i in range(3):
        cols[i][i] += 2.0
    return LUtils.Matrix(*[LUtils.Vector(*c) for c in cols])


def rtra():
    return LUtils.Transform(rmat(), rvec())


def rcol():
    return LUtils.Color(rng.uniform(0, 1), rng.uniform(0, 1), rng.uniform(0, 1))


def rnum():
    return rng.uniform(-2, 2)


# (function, argument makers, reference on the plain values, reader of the result)
FUNCTIONS = [
    ("addVectors", (rvec, rvec), lambda a, b: add(a, b), vec),
    ("subtractVectors", (rvec, rvec), lambda a, b: add(a, scale(b, -1)), vec),
    ("mul", (rvec, rvec), lambda a, b: [x * y for x, y in zip(a, b)], vec),
    ("length", (rvec,), lambda a: math.sqrt(dot(a, a)), float),
    ("lengthSqr", (rvec,), lambda a: dot(a, a), float),
    ("normalize", (rvec,), unit, vec),
    ("normalize0", (rvec,), unit, vec),
    ("vabs", (rvec,), lambda a: [abs(x) for x in a], vec),
    ("mixed", (rvec, rvec, rvec), lambda a, b, c: dot(a, cross(b, c)), float),
    ("maxValue", (rvec,), max, float),
    ("minValue", (rvec,), min, float),
    ("maxComponent", (rvec,), lambda a: max(range(3), key=lambda i: (abs(a[i]), -i)), int),
    ("minComponent", (rvec,), lambda a: min(range(3), key=lambda i: (abs(a[i]), i)), int),
    ("maxRealComponent", (rvec,), lambda a: max(range(3), key=lambda i: (a[i], -i)), int),
    ("dotMatrix", (rvec, rvec), lambda a, b: [scale(a, b[c]) for c in range(3)], mat),
    ("makeRotMatrixX", (rnum,), lambda a: [[1, 0, 0], [0, math.cos(a), math.sin(a)], [0, -math.sin(a), math.cos(a)]],
     mat),
    ("makeRotMatrixY", (rnum,), lambda a: [[math.cos(a), 0, -math.sin(a)], [0, 1, 0], [math.sin(a), 0, math.cos(a)]],
     mat),
    ("makeRotMatrixZ", (rnum,), lambda a: [[math.cos(a), math.sin(a), 0], [-math.sin(a), math.cos(a), 0], [0, 0, 1]],
     mat),
    ("multiplyMatrixByMatrix", (rmat, rmat), m_m, mat),
    ("multiplyMatrixByScalar", (rmat, rnum), lambda m, s: [scale(c, s) for c in m], mat),
    ("multiplyScalarByMatrix", (rnum, rmat), lambda s, m: [scale(c, s) for c in m], mat),
    ("multiplyMatrixByVector", (rmat, rvec), m_v, vec),
    ("multiplyVectorByMatrix", (rvec, rmat), v_m, vec),
    ("multiplyVectorByScalar", (rvec, rnum), scale, vec),
    ("negateMatrix", (rmat,), lambda m: [scale(c, -1) for c in m], mat),
    ("transpose", (rmat,), transpose, mat),
    ("normalTransformMatrix", (rmat,), lambda m: transpose(inverse(m)), mat),
    ("normalize", (rmat,), lambda m: [unit(c) for c in m], mat),
    ("rotate", (rvec, rvec), rodrigues, vec),
    ("rotate", (rmat, rvec), lambda m, a: [rodrigues(c, a) for c in m], mat),
    ("multiplyTransformByVector", (rtra, rvec), lambda t, v: add(m_v(t[0], v), t[1]), vec),
    ("multiplyVectorByTransform", (rvec, rtra), lambda v, t: add(v_m(v, t[0]), t[1]), vec),
    ("multiplyTransformByTransform", (rtra, rtra), lambda a, b: (m_m(a[0], b[0]), add(m_v(a[0], b[1]), a[1])), tra),
    ("multiplyTransformByScalar", (rtra, rnum), lambda t, s: ([scale(c, s) for c in t[0]], scale(t[1], s)), tra),
    ("multiplyScalarByTransform", (rnum, rtra), lambda s, t: ([scale(c, s) for c in t[0]], scale(t[1], s)), tra),
    ("negateTransform", (rtra,), lambda t: ([scale(c, -1) for c in t[0]], scale(t[1], -1)), tra),
    ("inverse", (rtra,), lambda t: (inverse(t[0]), scale(m_v(inverse(t[0]), t[1]), -1)), tra),
    ("pow_color", (rcol, lambda: rng.uniform(0.2, 3)), lambda c, e: [x ** e for x in c],
     lambda c: [c.r, c.g, c.b]),
]


def plain(v):
    if isinstance(v, LUtils.Vector):
        return vec(v)
    if isinstance(v, LUtils.Matrix):
        return mat(v)
    if isinstance(v, LUtils.Transform):
        return tra(v)
    if isinstance(v, LUtils.Color):
        return [v.r, v.g, v.b]
    return v


@pytest.mark.parametrize("name,makers,reference,read", FUNCTIONS, ids=[f[0] for f in FUNCTIONS])
def test_functions_on_random_values(name, makers, reference, read):
    f = getattr(LUtils, name)
    for _ in range(20):
        args = [m() for m in makers]
        # The single-precision argument as the native side holds it.
        values = [plain(a) if not isinstance(a, float) else LUtils.Vector(a, 0, 0).x for a in args]
        close(read(f(*args)), reference(*values))


def test_inverse_times_transform_is_the_identity():
    for _ in range(50):
        t = rtra()
        p = LUtils.multiplyTransformByTransform(LUtils.inverse(t), t)
        close(tra(p), ([[1, 0, 0], [0, 1, 0], [0, 0, 1]], [0, 0, 0]), 1e-5)
        t.makeInverse()
        close(tra(LUtils.multiplyTransformByTransform(t, LUtils.inverse(t))),
              ([[1, 0, 0], [0, 1, 0], [0, 0, 1]], [0, 0, 0]), 1e-5)


def test_a_singular_matrix_inverts_to_zero():
    flat = LUtils.Transform(LUtils.Matrix(LUtils.Vector(1, 0, 0), LUtils.Vector(2, 0, 0), LUtils.Vector(0, 0, 1)),
                            LUtils.Vector(1, 2, 3))
    assert tra(LUtils.inverse(flat)) == ([[0, 0, 0]] * 3, [0, 0, 0])
    m = flat.m
    m.makeInverse0()
    assert mat(m) == [[0, 0, 0]] * 3


def test_equality_tests():
    a, b = rvec(), rvec()
    assert LUtils.vectorIsEqual(a, LUtils.Vector(a)) and not LUtils.vectorNotEqual(a, LUtils.Vector(a))
    assert LUtils.vectorNotEqual(a, b) and not LUtils.vectorIsEqual(a, b)
    m, t = rmat(), rtra()
    assert LUtils.matrixIsEqual(m, LUtils.Matrix(m)) and LUtils.matrixNotEqual(m, rmat())
    assert LUtils.transformIsEqual(t, LUtils.Transform(t)) and LUtils.transformNotEqual(t, rtra())


def test_zero_vectors_stay_zero():
    z = LUtils.Vector(0, 0, 0)
    for v in (LUtils.normalize(z), LUtils.normalize0(z), z.getUnitVector(), z.getUnitVector0(),
              LUtils.rotate(LUtils.Vector(1, 2, 3), z)):
        assert vec(v) in ([0, 0, 0], [1, 2, 3])
    z.setSize(5)
    assert vec(z) == [0, 0, 0]


def test_vector_methods():
    v, axis = rvec(), rvec()
    want = rodrigues(vec(v), vec(axis))
    v.rotate(axis)
    close(vec(v), want)
    v.setSize(2.5)
    close(v.length(), 2.5)
    v.makeNormalized()
    close(v.lengthSqr(), 1.0)
    v.set(1, 2, 3)
    v += LUtils.Vector(1, 1, 1)
    v *= 2
    v /= 4
    assert vec(v) == [1, 1.5, 2] and vec(-v) == [-1, -1.5, -2]


def test_matrix_methods():
    m, a, b = rmat(), rvec(), rvec()
    ref = mat(m)
    m.makeTranspose()
    close(mat(m), transpose(ref))
    m.addTranspose(LUtils.Matrix(*[LUtils.Vector(*c) for c in ref]))
    close(mat(m), [add(x, y) for x, y in zip(transpose(ref), transpose(ref))])
    m.makeDotProd(a, b)
    close(mat(m), [scale(vec(a), vec(b)[c]) for c in range(3)])
    m.makeDiagonal(a)
    m.addDiagonal(b)
    close(mat(m), [[(vec(a)[c] + vec(b)[c]) if r == c else 0 for r in range(3)] for c in range(3)])
    m.setRow(1, LUtils.Vector(7, 8, 9))
    assert [mat(m)[c][1] for c in range(3)] == [7, 8, 9]
    m.setCol(2, LUtils.Vector(4, 5, 6))
    assert mat(m)[2] == [4, 5, 6]
    for bad in (3, -4):
        with pytest.raises(IndexError):
            m.setRow(bad, a)
    m = rmat()
    ref = mat(m)
    m.makeInverse()
    close(mat(m), inverse(ref), 1e-5)
    m.rotate(a)
    close(mat(m), [rodrigues(c, vec(a)) for c in inverse(ref)], 1e-5)


@pytest.mark.parametrize("unit_length", [False, True])
def test_orthogonal_columns(unit_length):
    m = rmat()
    before = mat(m)
    lengths = [math.sqrt(dot(c, c)) for c in before]
    m.makeOrthonormal() if unit_length else m.makeOrthogonal()
    cols = mat(m)
    for i in range(3):
        for j in range(i):
            close(dot(cols[i], cols[j]), 0.0)
        close(math.sqrt(dot(cols[i], cols[i])), 1.0 if unit_length else lengths[i])
    # The first column keeps its direction.
    close(unit(cols[0]), unit(before[0]))


def rgb(c):
    return [c.r, c.g, c.b]


# (method, arguments, colour before, colour after)
COLOR_CHANGES = [
    ("clampMax", (), (1.5, 0.5, -1), (1, 0.5, -1)),
    ("clampMin", (), (1.5, 0.5, -1), (1.5, 0.5, 0)),
    ("clampMin", (0.75,), (1.5, 0.5, -1), (1.5, 0.75, 0.75)),
    ("clampMinMax", (), (1.5, 0.5, -1), (1, 0.5, 0)),
    ("clampMinMax", (0.6,), (1.5, 0.5, -1), (1, 0.6, 0.6)),
    ("clampMinMax", (0.25, 0.75), (1.5, 0.5, -1), (0.75, 0.5, 0.25)),
    ("contrast", (2,), (1, 0.5, 0.25), (1.5, 0.5, 0)),
    ("contrast", (2, 0), (1, 0.5, 0.25), (2, 1, 0.5)),
    ("saturate", (0,), (1, 0.5, 0), (0.5, 0.5, 0.5)),
    ("saturate", (2,), (1, 0.5, 0), (1.5, 0.5, -0.5)),
    ("makeIntColor", (0xFF8000,), (0, 0, 0), (1, 128 / 255.0, 0)),
    ("makeValid", (), (float("nan"), float("inf"), 0.5), (0, 0, 0.5)),
    ("makeWhite", (), (0.2, 0.3, 0.4), (1, 1, 1)),
    ("makeWhiteComplement", (), (0.25, 0.5, 1), (0.75, 0.5, 0)),
    ("makeZero", (), (0.2, 0.3, 0.4), (0, 0, 0)),
    ("set", (0.125, 2, -3), (0, 0, 0), (0.125, 2, -3)),
]


@pytest.mark.parametrize("name,args,before,after", COLOR_CHANGES)
def test_color_changes(name, args, before, after):
    c = LUtils.Color(*before)
    assert getattr(c, name)(*args) is None
    close(rgb(c), list(after))


def test_color_queries():
    c = LUtils.Color(0.25, 1, -0.5)
    close([c.intensity(), c.length(), c.lengthSqr(), c.maxComponentValue(), c.minComponentValue(), c.power()],
          [0.25, math.sqrt(1.3125), 1.3125, 1, -0.5, 0.75])
    assert (c.isBlack(), c.isValid()) == (0, 1)
    assert LUtils.Color(0, -1, 0).isBlack() == 1 and LUtils.Color(float("nan"), 0, 0).isValid() == 0
    assert rgb(c.whiteComplement()) == [0.75, 0, 1.5] and rgb(-c) == [-0.25, -1, 0.5]
    assert c == LUtils.Color(c) and c != LUtils.Color(0, 0, 0)
    c += LUtils.Color(1, 1, 1)
    c -= LUtils.Color(0.25, 0, 0)
    c *= 2
    c /= 4
    assert rgb(c) == [0.5, 1, 0.25]


def test_acolor_methods_and_operators():
    a = LUtils.AColor(0.25, 0.5, 1, 0.75)
    close(a.lengthSqr(), 0.0625 + 0.25 + 1 + 0.5625)
    w = a.whiteComplement()
    assert (rgb(w.color), w.alpha) == ([0.75, 0.5, 0], 0.25)
    a.makeWhiteComplement()
    assert (rgb(a.color), a.alpha) == ([0.75, 0.5, 0], 0.25)
    a.set(LUtils.Color(1, 2, 3), 0.5)
    assert (rgb(a.color), a.alpha) == ([1, 2, 3], 0.5)
    a.set(0, 1, 2, 4)
    a += LUtils.AColor(1, 1, 1, 1)
    a -= LUtils.AColor(0, 0, 1, 0)
    a *= 2
    a /= 4
    n = -a
    assert (rgb(a.color), a.alpha) == ([0.5, 1, 1], 2.5) and (rgb(n.color), n.alpha) == ([-0.5, -1, -1], -2.5)
    a.makeZero()
    assert (rgb(a.color), a.alpha) == ([0, 0, 0], 0)


def test_transform_methods_and_operators():
    t, v = rtra(), rvec()
    m, o = tra(t)
    close(vec(t.transformVec(v)), add(m_v(m, vec(v)), o))
    u = LUtils.Transform(t)
    u += t
    u -= LUtils.Transform(0)
    u *= 0.5
    close(tra(u), (m, o))
    u.makeZero()
    assert tra(u) == ([[0, 0, 0]] * 3, [0, 0, 0])
    u.makeIdentity()
    assert tra(u) == ([[1, 0, 0], [0, 1, 0], [0, 0, 1]], [0, 0, 0])
