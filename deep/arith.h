// The pixels' arithmetic in two kinds, one set of names each, so that the
// perturbation loop and the table of merged steps are written once:
// DoubleArith (hardware doubles) while the view's step is above 2^-960,
// WideArith (wide exponents) below it.
#pragma once

#include <cmath>
#include <vector>

#include "deep/wide.h"

// Orbit values below 2^-960 keep all their bits only in the wide form: a
// wide view stores NaN in their double slot and the value in a short list,
// looked up where the slot reads NaN.
struct TinyOrbitValue {
    int64_t m;
    WideComplex z;
};

// Where |Z_m| lies within 2^-20 of 2, |Z_m|^2 - 4 as MPFR gives it: there
// a pixel's |Z_m + z|^2 in doubles cannot tell 4 from its neighbours, and
// the escape test takes (|Z_m|^2 - 4) + 2 Re(conj(Z_m) z) + |z|^2 instead.
struct CircleGap {
    int64_t m;
    WideDouble gap;
};

// The entry for m, or null.
template <class T>
const T* findIndex(const std::vector<T>& values, int64_t m)
{
    size_t low = 0, high = values.size();
    while (low < high) {
        const size_t middle = (low + high) / 2;
        if (values[middle].m < m)
            low = middle + 1;
        else
            high = middle;
    }
    return low < values.size() && values[low].m == m ? &values[low] : nullptr;
}

struct DoubleArith {
    using Complex = DoubleComplex;
    using Real = double;

    static Complex add(Complex a, Complex b) { return {a.re + b.re, a.im + b.im}; }
    static Complex mul(Complex a, Complex b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
    static Real norm(Complex a) { return a.re * a.re + a.im * a.im; }
    static Real magnitude(Complex a) { return std::sqrt(norm(a)); }
    static bool same(Complex a, Complex b) { return a.re == b.re && a.im == b.im; }
    static Real dot(Complex a, Complex b) { return a.re * b.re + a.im * b.im; }
    static Real real(double x) { return x; }
    static Real real(WideDouble x) { return toDouble(x); }
    static Complex complex(DoubleComplex z) { return z; }
    static bool positive(Real x) { return x > 0; }
    // Orbit value m: a view in doubles never meets the NaN marks.
    static Complex orbit(const DoubleComplex* orbit, const std::vector<TinyOrbitValue>&, int64_t m)
    {
        return orbit[m];
    }
    // One perturbed step, z <- 2Zz + z^2 + dc, as (2Z + z)z + dc.
    static Complex step(Complex Z, Complex z, Complex dc)
    {
        const double tr = 2 * Z.re + z.re, ti = 2 * Z.im + z.im;
        return {tr * z.re - ti * z.im + dc.re, tr * z.im + ti * z.re + dc.im};
    }
};

struct WideArith {
    using Complex = WideComplex;
    using Real = WideDouble;

    static Complex add(Complex a, Complex b) { return a + b; }
    static Complex mul(Complex a, Complex b) { return a * b; }
    static Real norm(Complex a) { return ::norm(a); }
    static Real magnitude(Complex a) { return ::magnitude(a); }
    static bool same(Complex a, Complex b) { return a.re == b.re && a.im == b.im && a.e == b.e; }
    static Real dot(Complex a, Complex b) { return normalisedWide(a.re * b.re + a.im * b.im, a.e + b.e); }
    static Real real(double x) { return toWide(x); }
    static Real real(WideDouble x) { return x; }
    static Complex complex(DoubleComplex z) { return toWide(z); }
    static bool positive(Real x) { return x.m > 0; }
    static Complex orbit(const DoubleComplex* orbit, const std::vector<TinyOrbitValue>& tiny, int64_t m)
    {
        const DoubleComplex Z = orbit[m];
        if (Z.re == Z.re)
            return toWide(Z);
        return findIndex(tiny, m)->z;
    }
    static Complex step(Complex Z, Complex z, Complex dc)
    {
        const Complex twice = {Z.re, Z.im, Z.e + 1};
        return (twice + z) * z + dc;
    }
};

inline DoubleArith::Real minimum(double a, double b)
{
    return a < b ? a : b;
}

inline WideDouble minimum(WideDouble a, WideDouble b)
{
    return a < b ? a : b;
}
