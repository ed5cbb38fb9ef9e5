// The three kinds of number of the deep engine, and the one that is its own:
//   MPFR (mpfr_t)  the reference orbit as it is computed, at the bits the
//                  step needs; rounded once to DoubleComplex per iteration;
//   DoubleComplex  hardware doubles: the stored orbit (|Z| <= 2 or so) and
//                  the pixels' differences from it while they are above 1e-290;
//   WideComplex    a double significand with an exponent of its own, for
//                  differences past that, down to 2^-(2^29).
// Conversions between them happen in deep/reference.cpp (MPFR to the other
// two) and in toWide / toDouble here, nowhere else.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

struct DoubleComplex {
    double re, im;
};

// value = m * 2^e with 1 <= |m| < 2, or m = 0 and e = WideZeroExponent.
struct WideDouble {
    double m;
    int32_t e;
};

// value = (re + i*im) * 2^e, one exponent for both parts: the larger part's
// magnitude lies in [1, 2), both 0 with e = WideZeroExponent. A part far
// smaller than the other loses bits below the larger one's last, which is all
// the precision an error bound on the modulus asks of it.
struct WideComplex {
    double re, im;
    int32_t e;
};

// Below every exponent a value takes, yet far enough from INT32_MIN that
// sums of two exponents cannot overflow.
constexpr int32_t WideZeroExponent = -(1 << 29);
// Values whose exponents differ by more than this add as the larger alone:
// the smaller is below 2^-1000 of it, far under the last bit kept.
constexpr int32_t WideNegligible = 1000;

// 2^k as a double, for k from -1022 to 1023, built from its bits.
inline double powerOfTwo(int32_t k)
{
    const uint64_t bits = (uint64_t)(k + 1023) << 52;
    double value;
    memcpy(&value, &bits, sizeof value);
    return value;
}

// The biased exponent field of |x|: 1023 for 1 <= |x| < 2, 0 for 0 and subnormals.
inline int32_t exponentField(double x)
{
    uint64_t bits;
    memcpy(&bits, &x, sizeof bits);
    return (int32_t)((bits >> 52) & 0x7ff);
}

// Brings the larger part into [1, 2). Parts at either end of the double's
// range, subnormal or from 2^1023 on, where the scale would not be a normal
// double, are first moved towards 1 by 2^600.
inline WideComplex normalisedWide(double re, double im, int32_t e)
{
    if (re == 0 && im == 0)
        return {0, 0, WideZeroExponent};
    int32_t field = exponentField(re) > exponentField(im) ? exponentField(re) : exponentField(im);
    if (field == 0 || field == 2046) {
        const int32_t shift = field == 0 ? 600 : -600;
        re *= powerOfTwo(shift);
        im *= powerOfTwo(shift);
        e -= shift;
        field = exponentField(re) > exponentField(im) ? exponentField(re) : exponentField(im);
    }
    const double scale = powerOfTwo(1023 - field);
    return {re * scale, im * scale, e + field - 1023};
}

inline WideDouble normalisedWide(double m, int32_t e)
{
    const WideComplex c = normalisedWide(m, 0.0, e);
    return {c.re, c.e};
}

inline WideComplex toWide(DoubleComplex z)
{
    return normalisedWide(z.re, z.im, 0);
}

inline WideDouble toWide(double x)
{
    return normalisedWide(x, 0);
}

// The nearest double, 0 below the subnormals and infinite above 2^1024.
inline double toDouble(WideDouble x)
{
    if (x.e > 1023)
        return x.m * 1e308 * 1e308;  // infinite with the sign of m
    if (x.e < -1022) {
        if (x.e < -1100)
            return x.m * 0.0;
        return x.m * powerOfTwo(x.e + 600) * powerOfTwo(-600);  // one rounding, to a subnormal
    }
    return x.m * powerOfTwo(x.e);
}

inline DoubleComplex toDouble(WideComplex z)
{
    return {toDouble(WideDouble{z.re, z.e}), toDouble(WideDouble{z.im, z.e})};
}

inline WideComplex operator+(WideComplex a, WideComplex b)
{
    if (a.e < b.e) {
        const WideComplex t = a;
        a = b;
        b = t;
    }
    const int32_t d = b.e - a.e;
    if (d < -WideNegligible)
        return a;
    const double s = powerOfTwo(d);
    return normalisedWide(a.re + b.re * s, a.im + b.im * s, a.e);
}

inline WideComplex operator-(WideComplex a)
{
    return {-a.re, -a.im, a.e};
}

inline WideComplex operator*(WideComplex a, WideComplex b)
{
    return normalisedWide(a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re, a.e + b.e);
}

// A wide value times a double one, such as the stored orbit: the double's
// exponent stays in the significand, renormalised once.
inline WideComplex operator*(WideComplex a, DoubleComplex b)
{
    return normalisedWide(a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re, a.e);
}

inline WideComplex square(WideComplex a)
{
    return normalisedWide(a.re * a.re - a.im * a.im, 2 * a.re * a.im, 2 * a.e);
}

// |a|^2.
inline WideDouble norm(WideComplex a)
{
    return normalisedWide(a.re * a.re + a.im * a.im, 2 * a.e);
}

inline bool operator<(WideDouble a, WideDouble b)
{
    if (a.m == 0 || b.m == 0)
        return a.m < b.m;
    if (a.m < 0 || b.m < 0) {
        if ((a.m < 0) != (b.m < 0))
            return a.m < 0;
        return WideDouble{-b.m, b.e} < WideDouble{-a.m, a.e};
    }
    return a.e < b.e || (a.e == b.e && a.m < b.m);
}

inline bool operator>(WideDouble a, WideDouble b)
{
    return b < a;
}

inline WideDouble operator*(WideDouble a, WideDouble b)
{
    return normalisedWide(a.m * b.m, a.e + b.e);
}

inline WideDouble operator/(WideDouble a, WideDouble b)
{
    return normalisedWide(a.m / b.m, a.e - b.e);
}

inline WideDouble operator+(WideDouble a, WideDouble b)
{
    const WideComplex sum = WideComplex{a.m, 0, a.e} + WideComplex{b.m, 0, b.e};
    return {sum.re, sum.e};
}

inline WideDouble operator-(WideDouble a, WideDouble b)
{
    return a + WideDouble{-b.m, b.e};
}

// The modulus: sqrt(re^2 + im^2) * 2^e, the root within [1, 3).
inline WideDouble magnitude(WideComplex a)
{
    return normalisedWide(std::sqrt(a.re * a.re + a.im * a.im), a.e);
}
