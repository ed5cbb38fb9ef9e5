// The reference orbit: the view's centre, rounded to the engine's bits,
// iterated in MPFR on one core and stored in doubles, one rounding per value
// (where MPFR's bits leave this engine for the hardware's).
#include <mpfr.h>

#include <cmath>

#include "deep/deep.h"
#include "platform/platform.h"

namespace {

WideDouble wideOf(const mpfr_t x)
{
    if (mpfr_zero_p(x))
        return {0, WideZeroExponent};
    long exponent = 0;
    const double m = mpfr_get_d_2exp(&exponent, x, MPFR_RNDN);  // in [0.5, 1)
    return normalisedWide(m, (int32_t)exponent);
}

// Whether |x| < 2^-960, where a double may no longer hold all of its bits.
bool tiny(const mpfr_t x)
{
    return mpfr_zero_p(x) || mpfr_get_exp(x) <= -960;
}

}  // namespace

bool computeOrbit(const mpq_t re, const mpq_t im, int bits, DeepEngine* engine)
{
    std::vector<DoubleComplex>& orbit = engine->orbit;
    orbit.clear();
    engine->tiny.clear();
    engine->nearCircle.clear();
    if (!reserveAll(&orbit, (size_t)engine->limit + 1))
        return false;
    mpfr_t cr, ci, zr, zi, zr2, zi2, t;
    mpfr_inits2(bits, cr, ci, zr, zi, zr2, zi2, t, (mpfr_ptr)nullptr);
    mpfr_set_q(cr, re, MPFR_RNDN);
    mpfr_set_q(ci, im, MPFR_RNDN);
    mpfr_set_zero(zr, 1);
    mpfr_set_zero(zi, 1);
    orbit.push_back({0, 0});
    engine->escaped = false;
    int64_t m = 1;
    for (; m <= engine->limit; ++m) {
        // Long orbits take minutes: SIGINT and SIGTERM stop them too.
        if (m % 4096 == 0 && platformStopSignal() != StopNone)
            break;
        // z <- z^2 + c
        mpfr_sqr(zr2, zr, MPFR_RNDN);
        mpfr_sqr(zi2, zi, MPFR_RNDN);
        mpfr_mul(t, zr, zi, MPFR_RNDN);
        mpfr_sub(zr, zr2, zi2, MPFR_RNDN);
        mpfr_add(zr, zr, cr, MPFR_RNDN);
        mpfr_mul_2ui(t, t, 1, MPFR_RNDN);
        mpfr_add(zi, t, ci, MPFR_RNDN);
        const DoubleComplex z = {mpfr_get_d(zr, MPFR_RNDN), mpfr_get_d(zi, MPFR_RNDN)};
        if (engine->wide && tiny(zr) && tiny(zi) && !(mpfr_zero_p(zr) && mpfr_zero_p(zi))) {
            const WideDouble wr = wideOf(zr), wi = wideOf(zi);
            engine->tiny.push_back({m, WideComplex{wr.m, 0, wr.e} + WideComplex{0, wi.m, wi.e}});
            orbit.push_back({NAN, NAN});
        } else {
            orbit.push_back(z);
        }
        const double norm = z.re * z.re + z.im * z.im;
        if (std::fabs(norm - 4) < 0x1p-20) {
            mpfr_sqr(zr2, zr, MPFR_RNDN);
            mpfr_sqr(zi2, zi, MPFR_RNDN);
            mpfr_add(t, zr2, zi2, MPFR_RNDN);
            mpfr_sub_ui(t, t, 4, MPFR_RNDN);
            engine->nearCircle.push_back({m, wideOf(t)});
        }
        if (norm > 4) {
            engine->escaped = true;
            break;
        }
    }
    const bool whole = m > engine->limit || engine->escaped;
    engine->last = engine->escaped ? m : engine->limit;
    mpfr_clears(cr, ci, zr, zi, zr2, zi2, t, (mpfr_ptr)nullptr);
    return whole;
}
