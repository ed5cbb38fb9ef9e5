// Escape-time counts of a view by direct iteration of every pixel in MPFR,
// written for the tests without any of the program's code: its own reading
// of the decimals, its own pixel mapping, its own precision. The deep
// engine's counts are held to these.
#pragma once

#include <gmp.h>
#include <mpfr.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

struct DirectView {
    std::string re, im, zoom;  // decimals, as a location file gives them
    int width, height, limit;
};

// A decimal such as -1.25e-3 as an exact rational.
inline void readDecimalExactly(const std::string& text, mpq_t out)
{
    std::string digits;
    long shift = 0;
    size_t at = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+'))
        at = 1;
    bool point = false;
    for (; at < text.size() && text[at] != 'e' && text[at] != 'E'; ++at) {
        if (text[at] == '.')
            point = true;
        else {
            digits += text[at];
            shift -= point ? 1 : 0;
        }
    }
    if (at < text.size())
        shift += std::stol(text.substr(at + 1));
    mpz_t ten;
    mpz_init(ten);
    mpz_ui_pow_ui(ten, 10, (unsigned long)(shift < 0 ? -shift : shift));
    mpq_set_str(out, digits.c_str(), 10);
    if (shift < 0)
        mpz_mul(mpq_denref(out), mpq_denref(out), ten);
    else
        mpz_mul(mpq_numref(out), mpq_numref(out), ten);
    mpq_canonicalize(out);
    if (negative)
        mpq_neg(out, out);
    mpz_clear(ten);
}

// The count of c = (cr, ci): iterations of z <- z^2 + c from z = c completed
// before |z|^2 > 4, or -1 at the limit.
inline int32_t directCount(const mpfr_t cr, const mpfr_t ci, int limit, mpfr_prec_t bits)
{
    mpfr_t x, y, x2, y2, s;
    mpfr_inits2(bits, x, y, x2, y2, s, (mpfr_ptr)nullptr);
    mpfr_set(x, cr, MPFR_RNDN);
    mpfr_set(y, ci, MPFR_RNDN);
    int32_t count = -1;
    for (int n = 0; n < limit; ++n) {
        mpfr_sqr(x2, x, MPFR_RNDN);
        mpfr_sqr(y2, y, MPFR_RNDN);
        mpfr_add(s, x2, y2, MPFR_RNDN);
        if (mpfr_cmp_ui(s, 4) > 0) {
            count = n;
            break;
        }
        mpfr_mul(y, x, y, MPFR_RNDN);
        mpfr_mul_2ui(y, y, 1, MPFR_RNDN);
        mpfr_add(y, y, ci, MPFR_RNDN);
        mpfr_sub(x, x2, y2, MPFR_RNDN);
        mpfr_add(x, x, cr, MPFR_RNDN);
    }
    mpfr_clears(x, y, x2, y2, s, (mpfr_ptr)nullptr);
    return count;
}

// Every pixel, row 0 at the top, on `threads` threads: pixel (k, r) is
// re + (k - W/2)*step + i*(im + (H - 1 - r - H/2)*step), step = 4/(zoom*H),
// halves rounded down. The precision is 80 bits below the step's, so the
// points and the orbits' roundings stay far below a pixel.
inline std::vector<int32_t> directCounts(const DirectView& view, int threads)
{
    mpq_t re, im, step;
    mpq_inits(re, im, step, nullptr);
    readDecimalExactly(view.re, re);
    readDecimalExactly(view.im, im);
    readDecimalExactly(view.zoom, step);
    mpq_inv(step, step);
    mpz_mul_ui(mpq_numref(step), mpq_numref(step), 4);
    mpz_mul_ui(mpq_denref(step), mpq_denref(step), (unsigned long)view.height);
    mpq_canonicalize(step);
    mpfr_t probe;
    mpfr_init2(probe, 64);
    mpfr_set_q(probe, step, MPFR_RNDN);
    const mpfr_prec_t bits = 80 - mpfr_get_exp(probe) + 4;
    mpfr_clear(probe);
    std::vector<int32_t> counts((size_t)view.width * view.height);
    std::atomic<int> next{0};
    auto work = [&] {
        mpq_t x, y;
        mpq_inits(x, y, nullptr);
        mpfr_t cr, ci;
        mpfr_inits2(bits, cr, ci, (mpfr_ptr)nullptr);
        for (int p; (p = next.fetch_add(1)) < (int)counts.size();) {
            const int k = p % view.width, r = p / view.width;
            mpq_set_si(x, k - view.width / 2, 1);
            mpq_mul(x, x, step);
            mpq_add(x, x, re);
            mpq_set_si(y, view.height - 1 - r - view.height / 2, 1);
            mpq_mul(y, y, step);
            mpq_add(y, y, im);
            mpfr_set_q(cr, x, MPFR_RNDN);
            mpfr_set_q(ci, y, MPFR_RNDN);
            counts[p] = directCount(cr, ci, view.limit, bits);
        }
        mpfr_clears(cr, ci, (mpfr_ptr)nullptr);
        mpq_clears(x, y, nullptr);
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back(work);
    for (std::thread& t : pool)
        t.join();
    mpq_clears(re, im, step, nullptr);
    return counts;
}
