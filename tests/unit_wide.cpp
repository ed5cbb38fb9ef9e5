// The deep engine's wide-exponent numbers against the machine's own
// doubles and powers of two: exact round trips, each operation where the
// double's range holds the answer, and past that range, where the exponent
// carries what a double would lose. No MPFR here, so that every
// architecture, big-endian s390x included, runs them quickly.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "deep/wide.h"

namespace {

// The value's exponent as a double would have it, for values past doubles.
bool isPowerOfTwo(WideDouble x, int exponent)
{
    return x.m == 1 && x.e == exponent;
}

}  // namespace

TEST(WideNumbers, PowersOfTwoAndRoundTripsAreExactOverTheWholeDoubleRange)
{
    for (int k = -1022; k <= 1023; ++k)
        ASSERT_EQ(powerOfTwo(k), std::ldexp(1.0, k)) << k;
    const double values[] = {0.0, -0.0, 1.0, -1.5, 3.0, 0.1, -7e-300, 2.2250738585072014e-308, 4.9e-324,
                             -1e-310, 1.7976931348623157e308, -6.02e23};
    for (double v : values) {
        const WideDouble w = toWide(v);
        EXPECT_EQ(toDouble(w), v) << v;
        EXPECT_TRUE(w.m == 0 || (std::fabs(w.m) >= 1 && std::fabs(w.m) < 2)) << v;
        const WideComplex c = toWide(DoubleComplex{v, -v / 3});
        EXPECT_EQ(toDouble(c).re, v) << v;
    }
    EXPECT_EQ(toWide(0.0).e, WideZeroExponent);
    EXPECT_EQ(toWide(4.9e-324).e, -1074);  // the smallest subnormal, now normal with its own exponent
}

TEST(WideNumbers, OperationsAgreeWithDoublesWhereDoublesHoldTheResult)
{
    std::mt19937_64 random(40);
    std::uniform_real_distribution<double> part(-3, 3);
    std::uniform_int_distribution<int> scale(-60, 60);
    for (int i = 0; i < 20000; ++i) {
        const double a = std::ldexp(part(random), scale(random)), b = std::ldexp(part(random), scale(random));
        const WideDouble wa = toWide(a), wb = toWide(b);
        ASSERT_EQ(toDouble(wa * wb), a * b) << a << " " << b;
        ASSERT_EQ(toDouble(wa / wb), a / b) << a << " " << b;
        ASSERT_EQ(toDouble(wa + wb), a + b) << a << " " << b;
        ASSERT_EQ(toDouble(wa - wb), a - b) << a << " " << b;
        ASSERT_EQ(wa < wb, a < b) << a << " " << b;
        ASSERT_EQ(wa > wb, a > b) << a << " " << b;
        // Complex products, squares and moduli, part by part as doubles give them.
        const double c = std::ldexp(part(random), scale(random) / 4), d = std::ldexp(part(random), scale(random) / 4);
        const WideComplex x = toWide(DoubleComplex{a, c}), y = toWide(DoubleComplex{b, d});
        // Errors are bounded by the moduli: one exponent serves both parts.
        const double mx = std::hypot(a, c), my = std::hypot(b, d);
        const DoubleComplex product = toDouble(x * y);
        ASSERT_NEAR(product.re, a * b - c * d, 1e-15 * mx * my);
        ASSERT_NEAR(product.im, a * d + c * b, 1e-15 * mx * my);
        const DoubleComplex s = toDouble(square(x));
        ASSERT_NEAR(s.re, a * a - c * c, 1e-15 * mx * mx);
        ASSERT_NEAR(s.im, 2 * a * c, 1e-15 * mx * mx);
        ASSERT_NEAR(toDouble(norm(x)), mx * mx, 1e-15 * mx * mx);
        ASSERT_NEAR(toDouble(magnitude(x)), mx, 1e-15 * mx);
        const DoubleComplex sum = toDouble(x + y);
        ASSERT_NEAR(sum.re, a + b, 1e-15 * (mx + my));
        ASSERT_NEAR(sum.im, c + d, 1e-15 * (mx + my));
    }
}

TEST(WideNumbers, ExponentsCarryWhatDoublesLoseBelowAndAbove)
{
    // 2^-1000 squared is 2^-2000, which no double holds.
    const WideDouble tiny = toWide(std::ldexp(1.0, -1000));
    EXPECT_TRUE(isPowerOfTwo(tiny * tiny, -2000));
    EXPECT_EQ(toDouble(tiny * tiny), 0.0);
    EXPECT_TRUE(isPowerOfTwo((tiny * tiny) / tiny, -1000));
    // And 2^1000 squared, 2^2000, comes back as infinity only when asked for a double.
    const WideDouble huge = toWide(std::ldexp(1.0, 1000));
    EXPECT_TRUE(isPowerOfTwo(huge * huge, 2000));
    EXPECT_EQ(toDouble(huge * huge), INFINITY);
    EXPECT_EQ(toDouble(WideDouble{-1, 2000}), -INFINITY);
    // Past the subnormals' end a double rounds to 0 with the sign, just above to the nearest subnormal.
    EXPECT_EQ(toDouble(WideDouble{1, -1075}), 0.0);
    EXPECT_EQ(toDouble(WideDouble{1.5, -1075}), 4.9e-324);
    EXPECT_EQ(toDouble(WideDouble{1, -1060}), std::ldexp(1.0, -1060));
    // Sums of values far apart keep the larger; near enough, the smaller's bits count.
    const WideDouble one = toWide(1.0);
    EXPECT_EQ(toDouble(one + WideDouble{1, -1200}), 1.0);
    EXPECT_EQ(toDouble((one + WideDouble{1, -52}) - one), std::ldexp(1.0, -52));
    // Differences of values far below doubles keep their full bits.
    const WideDouble a = WideDouble{1.25, -3000}, b = WideDouble{1, -3000};
    EXPECT_EQ((a - b).m, 1.0);
    EXPECT_EQ((a - b).e, -3002);
    // Order across signs, zeros and exponents.
    const WideDouble minus32 = {-1, 5}, minus16 = {-1, 4}, minusTiny = {-1, -5000}, plusTiny = {1, -5000},
                     justBelow = {1.5, -5000}, justAbove = {1, -4999};
    EXPECT_TRUE(minus32 < minus16);
    EXPECT_TRUE(minusTiny < toWide(0.0));
    EXPECT_TRUE(toWide(0.0) < plusTiny);
    EXPECT_TRUE(justBelow < justAbove);
    EXPECT_FALSE(toWide(0.0) < toWide(-0.0));
}

TEST(WideNumbers, ComplexValuesKeepOneExponentForBothParts)
{
    // 2^-1500 (3 + 4i): its modulus is 5 * 2^-1500, its square -7 + 24i at 2^-3000.
    const WideComplex z = normalisedWide(3, 4, -1500);
    EXPECT_EQ(z.im, 1.0);  // the larger part in [1, 2)
    EXPECT_EQ(z.e, -1498);
    const WideDouble modulus = magnitude(z);
    EXPECT_EQ(modulus.m, 1.25);
    EXPECT_EQ(modulus.e, -1498);
    const WideComplex s = square(z);
    EXPECT_EQ(s.re * 16, -7.0);
    EXPECT_EQ(s.im * 16, 24.0);
    EXPECT_EQ(s.e, -3000 + 4);
    EXPECT_TRUE(isPowerOfTwo(norm(normalisedWide(1, 0, -1500)), -3000));
    // A product with a plain double, as the orbit's values enter it.
    const WideComplex p = z * DoubleComplex{0, 1};  // times i
    EXPECT_EQ(p.re * 4, -4.0);
    EXPECT_EQ(p.im * 4, 3.0);
    EXPECT_EQ(p.e, -1498);
    // Zero stays zero through every operation.
    const WideComplex zero = normalisedWide(0, 0, 17);
    EXPECT_EQ(zero.e, WideZeroExponent);
    EXPECT_EQ((zero * z).re, 0.0);
    EXPECT_EQ((zero * z).e, WideZeroExponent);
    EXPECT_EQ((zero + z).e, z.e);
    EXPECT_EQ(norm(zero).m, 0.0);
}
