"""The LUtils functions and the methods of the value types against numpy on
random values (each value read back from the object, so both sides start
from the same single-precision numbers; numpy then works in doubles)."""

import math
import random

import numpy as np
import pytest

import PyLumo

LUtils = PyLumo.LUtils
TOL = 1e-6
IDENTITY = np.eye(4)


# numpy forms: a vector is a 3-array, a matrix a 3x3 array M[row, column]
# whose columns are the Matrix's f (so M * v = M @ v), a transform the 4x4
# homogeneous matrix [[M, offs], [0, 0, 0, 1]].
def vec(v):
    return np.array([v.x, v.y, v.z], dtype=float)


def mat(m):
    return np.column_stack([vec(c) for c in m.f])


def tra(t):
    h = np.eye(4)
    h[:3, :3] = mat(t.m)
    h[:3, 3] = vec(t.offs)
    return h


def rgb(c):
    return np.array([c.r, c.g, c.b], dtype=float)


def unit(v):
    n = np.linalg.norm(v)
    return v / n if n > 0 else v


def rotation(axis):
    """The rotation about axis by its length, as a matrix (Rodrigues)."""
    angle = np.linalg.norm(axis)
    if angle == 0:
        return np.eye(3)
    k = axis / angle
    K = np.array([[0, -k[2], k[1]], [k[2], 0, -k[0]], [-k[1], k[0], 0]])
    return np.eye(3) + math.sin(angle) * K + (1 - math.cos(angle)) * K @ K


def rot_x(a):
    c, s = math.cos(a), math.sin(a)
    return np.array([[1, 0, 0], [0, c, -s], [0, s, c]])


def rot_y(a):
    c, s = math.cos(a), math.sin(a)
    return np.array([[c, 0, s], [0, 1, 0], [-s, 0, c]])


def rot_z(a):
    c, s = math.cos(a), math.sin(a)
    return np.array([[c, -s, 0], [s, c, 0], [0, 0, 1]])


def scaled(t, s):
    """A transform with its matrix and offset scaled (the last row stays)."""
    out = np.array(t, dtype=float)
    out[:3, :] *= s
    return out


def close(got, want, tol=TOL):
    got, want = np.asarray(got, dtype=float), np.asarray(want, dtype=float)
    assert got.shape == want.shape
    assert np.all(np.abs(got - want) <= tol * np.maximum(1.0, np.abs(want))), (got, want)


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


# (function, argument makers, numpy reference on the read-back values,
# reader of the result)
FUNCTIONS = [
    ("addVectors", (rvec, rvec), np.add, vec),
    ("subtractVectors", (rvec, rvec), np.subtract, vec),
    ("mul", (rvec, rvec), np.multiply, vec),
    ("length", (rvec,), np.linalg.norm, float),
    ("lengthSqr", (rvec,), lambda a: a @ a, float),
    ("normalize", (rvec,), unit, vec),
    ("normalize0", (rvec,), unit, vec),
    ("vabs", (rvec,), np.abs, vec),
    ("mixed", (rvec, rvec, rvec), lambda a, b, c: np.linalg.det(np.array([a, b, c])), float),
    ("maxValue", (rvec,), np.max, float),
    ("minValue", (rvec,), np.min, float),
    ("maxComponent", (rvec,), lambda a: np.argmax(np.abs(a)), int),
    ("minComponent", (rvec,), lambda a: np.argmin(np.abs(a)), int),
    ("maxRealComponent", (rvec,), np.argmax, int),
    ("dotMatrix", (rvec, rvec), np.outer, mat),
    ("makeRotMatrixX", (rnum,), rot_x, mat),
    ("makeRotMatrixY", (rnum,), rot_y, mat),
    ("makeRotMatrixZ", (rnum,), rot_z, mat),
    ("multiplyMatrixByMatrix", (rmat, rmat), np.matmul, mat),
    ("multiplyMatrixByScalar", (rmat, rnum), np.multiply, mat),
    ("multiplyScalarByMatrix", (rnum, rmat), np.multiply, mat),
    ("multiplyMatrixByVector", (rmat, rvec), np.matmul, vec),
    ("multiplyVectorByMatrix", (rvec, rmat), np.matmul, vec),
    ("multiplyVectorByScalar", (rvec, rnum), np.multiply, vec),
    ("negateMatrix", (rmat,), np.negative, mat),
    ("transpose", (rmat,), np.transpose, mat),
    ("normalTransformMatrix", (rmat,), lambda m: np.linalg.inv(m).T, mat),
    ("normalize", (rmat,), lambda m: m / np.linalg.norm(m, axis=0), mat),
    ("rotate", (rvec, rvec), lambda v, a: rotation(a) @ v, vec),
    ("rotate", (rmat, rvec), lambda m, a: rotation(a) @ m, mat),
    ("multiplyTransformByVector", (rtra, rvec), lambda t, v: (t @ np.append(v, 1))[:3], vec),
    # The row-vector form: v * T = v M + offs.
    ("multiplyVectorByTransform", (rvec, rtra), lambda v, t: v @ t[:3, :3] + t[:3, 3], vec),
    ("multiplyTransformByTransform", (rtra, rtra), np.matmul, tra),
    ("multiplyTransformByScalar", (rtra, rnum), scaled, tra),
    ("multiplyScalarByTransform", (rnum, rtra), lambda s, t: scaled(t, s), tra),
    ("negateTransform", (rtra,), lambda t: scaled(t, -1), tra),
    ("inverse", (rtra,), np.linalg.inv, tra),
    ("pow_color", (rcol, lambda: rng.uniform(0.2, 3)), np.power, rgb),
]


def plain(v):
    if isinstance(v, LUtils.Vector):
        return vec(v)
    if isinstance(v, LUtils.Matrix):
        return mat(v)
    if isinstance(v, LUtils.Transform):
        return tra(v)
    if isinstance(v, LUtils.Color):
        return rgb(v)
    # The single-precision number as the native side holds it.
    return float(np.float32(v))


@pytest.mark.parametrize("name,makers,reference,read", FUNCTIONS, ids=[f[0] for f in FUNCTIONS])
def test_functions_on_random_values(name, makers, reference, read):
    f = getattr(LUtils, name)
    for _ in range(20):
        args = [m() for m in makers]
        close(read(f(*args)), reference(*[plain(a) for a in args]))


def test_rotations_turn_the_axes_the_right_way():
    # A quarter turn about z takes x to y, about x takes y to z, about y z to x.
    quarter = math.pi / 2
    for make, axis, want in ((LUtils.makeRotMatrixZ, (1, 0, 0), (0, 1, 0)),
                             (LUtils.makeRotMatrixX, (0, 1, 0), (0, 0, 1)),
                             (LUtils.makeRotMatrixY, (0, 0, 1), (1, 0, 0))):
        close(vec(LUtils.multiplyMatrixByVector(make(quarter), LUtils.Vector(*axis))), want)
    close(vec(LUtils.rotate(LUtils.Vector(1, 0, 0), LUtils.Vector(0, 0, quarter))), (0, 1, 0))


def test_inverse_times_transform_is_the_identity():
    for _ in range(50):
        t = rtra()
        close(tra(LUtils.multiplyTransformByTransform(LUtils.inverse(t), t)), IDENTITY, 1e-5)
        t.makeInverse()
        close(tra(LUtils.multiplyTransformByTransform(t, LUtils.inverse(t))), IDENTITY, 1e-5)


def test_a_singular_matrix_inverts_to_zero():
    flat = LUtils.Transform(LUtils.Matrix(LUtils.Vector(1, 0, 0), LUtils.Vector(2, 0, 0), LUtils.Vector(0, 0, 1)),
                            LUtils.Vector(1, 2, 3))
    inv = tra(LUtils.inverse(flat))
    assert not inv[:3, :].any()
    m = flat.m
    m.makeInverse0()
    assert not mat(m).any()


def test_equality_tests():
    a, b = rvec(), rvec()
    assert LUtils.vectorIsEqual(a, LUtils.Vector(a)) and not LUtils.vectorNotEqual(a, LUtils.Vector(a))
    assert LUtils.vectorNotEqual(a, b) and not LUtils.vectorIsEqual(a, b)
    m, t = rmat(), rtra()
    assert LUtils.matrixIsEqual(m, LUtils.Matrix(m)) and LUtils.matrixNotEqual(m, rmat())
    assert LUtils.transformIsEqual(t, LUtils.Transform(t)) and LUtils.transformNotEqual(t, rtra())


def test_zero_vectors_stay_zero():
    z = LUtils.Vector(0, 0, 0)
    for v in (LUtils.normalize(z), LUtils.normalize0(z), z.getUnitVector(), z.getUnitVector0()):
        assert not vec(v).any()
    assert list(vec(LUtils.rotate(LUtils.Vector(1, 2, 3), z))) == [1, 2, 3]
    z.setSize(5)
    assert not vec(z).any()


@pytest.mark.parametrize("n", [0, 2, -1, 7, 2 ** 31 - 1])
def test_a_matrix_or_transform_of_any_number_but_one_is_zero(n):
    # 1 is the identity; any other number gives zeros, never what the memory
    # held before (which changed from run to run).
    for _ in range(20):
        assert np.array_equal(mat(LUtils.Matrix(n)), np.zeros((3, 3)))
        t = tra(LUtils.Transform(n))
        assert np.array_equal(t[:3, :], np.zeros((3, 4))) and str(LUtils.Matrix(n)) == str(LUtils.Matrix(0))
    assert np.array_equal(mat(LUtils.Matrix(1)), np.eye(3)) and np.array_equal(tra(LUtils.Transform(1)), IDENTITY)


def test_vector_methods():
    v, axis = rvec(), rvec()
    want = rotation(vec(axis)) @ vec(v)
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
    assert list(vec(v)) == [1, 1.5, 2] and list(vec(-v)) == [-1, -1.5, -2]


def test_matrix_methods():
    m, a, b = rmat(), rvec(), rvec()
    ref = mat(m)
    m.makeTranspose()
    close(mat(m), ref.T)
    m.addTranspose(LUtils.Matrix(*[LUtils.Vector(*c) for c in ref.T]))
    close(mat(m), 2 * ref.T)
    m.makeDotProd(a, b)
    close(mat(m), np.outer(vec(a), vec(b)))
    m.makeDiagonal(a)
    m.addDiagonal(b)
    close(mat(m), np.diag(vec(a) + vec(b)))
    m.setRow(1, LUtils.Vector(7, 8, 9))
    assert list(mat(m)[1]) == [7, 8, 9]
    m.setCol(2, LUtils.Vector(4, 5, 6))
    assert list(mat(m)[:, 2]) == [4, 5, 6]
    for bad in (3, -4):
        with pytest.raises(IndexError):
            m.setRow(bad, a)
    m = rmat()
    ref = mat(m)
    m.makeInverse()
    close(mat(m), np.linalg.inv(ref), 1e-5)
    m.rotate(a)
    close(mat(m), rotation(vec(a)) @ np.linalg.inv(ref), 1e-5)


@pytest.mark.parametrize("unit_length", [False, True])
def test_orthogonal_columns(unit_length):
    m = rmat()
    before = mat(m)
    m.makeOrthonormal() if unit_length else m.makeOrthogonal()
    after = mat(m)
    gram = after.T @ after
    close(gram - np.diag(np.diag(gram)), np.zeros((3, 3)))
    close(np.linalg.norm(after, axis=0), np.ones(3) if unit_length else np.linalg.norm(before, axis=0))
    # The first column keeps its direction.
    close(unit(after[:, 0]), unit(before[:, 0]))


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
    close(rgb(c), after)


def test_color_queries():
    c = LUtils.Color(0.25, 1, -0.5)
    close([c.intensity(), c.length(), c.lengthSqr(), c.maxComponentValue(), c.minComponentValue(), c.power()],
          [0.25, math.sqrt(1.3125), 1.3125, 1, -0.5, 0.75])
    assert (c.isBlack(), c.isValid()) == (0, 1)
    assert LUtils.Color(0, -1, 0).isBlack() == 1 and LUtils.Color(float("nan"), 0, 0).isValid() == 0
    assert list(rgb(c.whiteComplement())) == [0.75, 0, 1.5] and list(rgb(-c)) == [-0.25, -1, 0.5]
    assert c == LUtils.Color(c) and c != LUtils.Color(0, 0, 0)
    c += LUtils.Color(1, 1, 1)
    c -= LUtils.Color(0.25, 0, 0)
    c *= 2
    c /= 4
    assert list(rgb(c)) == [0.5, 1, 0.25]


def rgba(a):
    return list(rgb(a.color)) + [a.alpha]


def test_acolor_methods_and_operators():
    a = LUtils.AColor(0.25, 0.5, 1, 0.75)
    close(a.lengthSqr(), 0.0625 + 0.25 + 1 + 0.5625)
    assert rgba(a.whiteComplement()) == [0.75, 0.5, 0, 0.25]
    a.makeWhiteComplement()
    assert rgba(a) == [0.75, 0.5, 0, 0.25]
    a.set(LUtils.Color(1, 2, 3), 0.5)
    assert rgba(a) == [1, 2, 3, 0.5]
    a.set(0, 1, 2, 4)
    a += LUtils.AColor(1, 1, 1, 1)
    a -= LUtils.AColor(0, 0, 1, 0)
    a *= 2
    a /= 4
    assert rgba(a) == [0.5, 1, 1, 2.5] and rgba(-a) == [-0.5, -1, -1, -2.5]
    a.makeZero()
    assert rgba(a) == [0, 0, 0, 0]


def test_transform_methods_and_operators():
    t, v = rtra(), rvec()
    h = tra(t)
    close(vec(t.transformVec(v)), (h @ np.append(vec(v), 1))[:3])
    u = LUtils.Transform(t)
    u += t
    u -= LUtils.Transform(0)
    u *= 0.5
    close(tra(u), h)
    u.makeZero()
    assert not tra(u)[:3, :].any()
    u.makeIdentity()
    assert (tra(u) == IDENTITY).all()
