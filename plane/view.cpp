// Exact views and their rounding to the explorer's doubles. MPFR rounds a
// rational once, correctly; its exponent range is narrowed to the double's
// for that, so that tiny and huge values round as IEEE rounds them.
#include "plane/view.h"

#include <mpfr.h>

#include <cmath>

#include "plane/decimal.h"

void initExactView(ExactView* view)
{
    mpq_inits(view->re, view->im, view->step, nullptr);
    view->width = view->height = 0;
}

void clearExactView(ExactView* view)
{
    mpq_clears(view->re, view->im, view->step, nullptr);
}

bool setExactView(ExactView* view, const std::string& re, const std::string& im, const std::string& scale,
                  bool scaleIsZoom, int width, int height)
{
    mpq_t s;
    mpq_init(s);
    bool ok = parseDecimal(re, view->re) == DecimalOk && parseDecimal(im, view->im) == DecimalOk &&
              parseDecimal(scale, s) == DecimalOk && mpq_sgn(s) > 0 && height > 0;
    if (ok) {
        // step = 2*radius/H, or 4/(zoom*H).
        mpq_t factor;
        mpq_init(factor);
        if (scaleIsZoom) {
            mpq_set_ui(factor, (unsigned long)height, 4);
            mpq_canonicalize(factor);
            mpq_mul(view->step, s, factor);
            mpq_inv(view->step, view->step);
        } else {
            mpq_set_ui(factor, 2, (unsigned long)height);
            mpq_canonicalize(factor);
            mpq_mul(view->step, s, factor);
        }
        mpq_clear(factor);
        view->width = width;
        view->height = height;
    }
    mpq_clear(s);
    return ok;
}

double nearestDouble(const mpq_t value)
{
    const mpfr_exp_t emin = mpfr_get_emin(), emax = mpfr_get_emax();
    // The double's range: values below 2^-1074 and at 2^1024 and above.
    mpfr_set_emin(-1073);
    mpfr_set_emax(1024);
    mpfr_t rounded;
    mpfr_init2(rounded, 53);
    const int inexact = mpfr_set_q(rounded, value, MPFR_RNDN);
    mpfr_subnormalize(rounded, inexact, MPFR_RNDN);
    const double result = mpfr_get_d(rounded, MPFR_RNDN);
    mpfr_clear(rounded);
    mpfr_set_emin(emin);
    mpfr_set_emax(emax);
    return result;
}

namespace {

// centre - half*step, with step the double already rounded.
double cornerOf(const mpq_t centre, int size, double step)
{
    mpq_t offset;
    mpq_init(offset);
    mpq_set_d(offset, step);
    mpz_mul_ui(mpq_numref(offset), mpq_numref(offset), (unsigned long)(size / 2));
    mpq_canonicalize(offset);
    mpq_sub(offset, centre, offset);
    const double corner = nearestDouble(offset);
    mpq_clear(offset);
    return corner;
}

}  // namespace

bool roundToDoubles(const ExactView& view, DoubleView* out)
{
    out->step = nearestDouble(view.step);
    if (!std::isfinite(out->step))
        return false;
    out->xMin = cornerOf(view.re, view.width, out->step);
    out->yMin = cornerOf(view.im, view.height, out->step);
    return std::isfinite(out->xMin) && std::isfinite(out->yMin);
}
