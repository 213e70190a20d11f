#!/usr/bin/env python3
"""Exact values of the penalized B-spline fits held in spline_reference_test.cpp.

Every input is taken as the exact value of its double and the penalised normal equations
(B'VB + lambda D'D) beta = B'Vy are solved in rational arithmetic, so only the final square
roots are rounded. lambda is the value the fit uses: SMOOTH= when given, else the one its GCV
search finds (stated per case). Run: python3 tests/stats/spline_reference.py (about 30 s).
"""
from fractions import Fraction as F
import math


def basis(x, lo, step, interior, d):
    """B-splines of degree d on knots lo + (j - d) step, at x (Cox-de Boor, exact)."""
    m = interior + d + 1

    def knot(j):
        return lo + (j - d) * step

    span = min(max(math.floor((x - lo) / step), 0), interior) + d
    b = [F(1) if j == span else F(0) for j in range(interior + 2 * d + 1)]
    for r in range(1, d + 1):
        b = [(x - knot(j)) / (r * step) * b[j] + (knot(j + r + 1) - x) / (r * step) * b[j + 1]
             for j in range(len(b) - 1)]
    return b[:m]


def solve(a, rhs):
    n = len(a)
    rows = [row[:] + [v] for row, v in zip(a, rhs)]
    for c in range(n):
        p = next(r for r in range(c, n) if rows[r][c] != 0)
        rows[c], rows[p] = rows[p], rows[c]
        for r in range(n):
            if r != c and rows[r][c] != 0:
                factor = rows[r][c] / rows[c][c]
                rows[r] = [u - factor * v for u, v in zip(rows[r], rows[c])]
    return [rows[i][n] / rows[i][i] for i in range(n)]


def fit(data, lam, d=3, knots=10, points=5):
    xs = [F(p[0]) for p in data]
    ys = [F(p[1]) for p in data]
    v = [F(p[2]) if len(p) > 2 else F(1) for p in data]  # frequency times weight
    f = [F(p[3]) if len(p) > 3 else F(1) for p in data]
    lo, hi = min(xs), max(xs)
    interior = max(0, min(knots, len(set(xs)) - 2))
    step = F((float(hi) - float(lo)) / (interior + 1))  # the double the fit computes
    m = interior + d + 1
    b = [basis(x, lo, step, interior, d) for x in xs]
    rows = range(len(xs))
    gram = [[sum(v[k] * b[k][i] * b[k][j] for k in rows) for j in range(m)] for i in range(m)]
    penalty = [[F(0)] * m for _ in range(m)]
    for k in range(m - 2):
        for i, ci in enumerate((1, -2, 1)):
            for j, cj in enumerate((1, -2, 1)):
                penalty[k + i][k + j] += ci * cj
    lam = F(lam)
    a = [[gram[i][j] + lam * penalty[i][j] for j in range(m)] for i in range(m)]
    beta = solve(a, [sum(v[k] * b[k][i] * ys[k] for k in rows) for i in range(m)])
    trace = sum(solve(a, [gram[i][j] for i in range(m)])[j] for j in range(m))
    rss = sum(v[k] * (ys[k] - sum(b[k][i] * beta[i] for i in range(m))) ** 2 for k in rows)
    df = sum(f) - trace
    s2 = rss / df if df > 0 else None
    out = []
    for t in range(points):
        x = F(float(lo) + (float(hi) - float(lo)) * t / (points - 1)) if t < points - 1 else hi
        b0 = basis(x, lo, step, interior, d)
        se = None
        if s2 is not None:
            u = solve(a, b0)
            se = math.sqrt(s2 * sum(u[i] * gram[i][j] * u[j] for i in range(m) for j in range(m)))
        out.append((float(x), float(sum(p * q for p, q in zip(b0, beta))), se))
    return float(df), (float(s2) if s2 is not None else None), out


def noisy_sine():
    return [(i, math.sin(i / 2.0) * 10 + 30 + ((i * 7) % 5 - 2) * 0.3) for i in range(15)]


def weighted_cosine():
    return [(i * 1.5, math.cos(i / 3.0) * 5 + 20 + ((i * 3) % 4 - 1.5) * 0.4, (1 + i % 3) * (1 + i % 2), 1 + i % 2)
            for i in range(12)]


CASES = [
    ('two points', [(60, 33.3), (70, 40.1)], 1e8, 3),
    ('noisy, GCV', noisy_sine(), 0.1, 3),
    ('noisy, SMOOTH=1e8', noisy_sine(), 1e8, 3),
    ('weights and frequencies, SMOOTH=0.5', weighted_cosine(), 0.5, 3),
    ('DEGREE=1 SMOOTH=2', noisy_sine(), 2, 1),
    ('DEGREE=0 SMOOTH=2', noisy_sine(), 2, 0),
    ('DEGREE=5, GCV', noisy_sine(), 0.1, 5),
]

if __name__ == '__main__':
    for name, data, lam, degree in CASES:
        df, s2, out = fit(data, lam, degree)
        print(f'{name}: lambda {lam} df {df!r} s2 {s2!r}')
        for x, y, se in out:
            print(f'    {{{x!r}, {y!r}, {se!r}}},')
