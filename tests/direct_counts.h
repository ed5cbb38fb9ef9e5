// Escape-time counts of a view by direct iteration of every pixel in MPFR,
// written for the tests without any of the program's code: its own reading
// of the decimals, its own pixel mapping, its own precision. The deep
// engine's counts are held to these.
#pragma once

#include <gmp.h>
#include <mpfr.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

struct DirectView {
    std::string re, im, zoom;  // decimals, as a location file gives them
    int width, height, limit;
};

// The view of a location file (Re, Im, Zoom), at a size and limit of its own;
// empty where the file cannot be read.
inline DirectView locationView(const std::string& path, int width, int height, int limit)
{
    DirectView v = {"", "", "", width, height, limit};
    FILE* in = fopen(path.c_str(), "r");
    char line[4096];
    while (in && fgets(line, sizeof line, in)) {
        std::string text = line;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        const size_t colon = text.find(": ");
        if (colon == std::string::npos)
            continue;
        const std::string key = text.substr(0, colon), value = text.substr(colon + 2);
        (key == "Re" ? v.re : key == "Im" ? v.im : key == "Zoom" ? v.zoom : text) = value;
    }
    if (in)
        fclose(in);
    return v;
}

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

// The bits of the direct iteration: 80 below the step's leading bit, and a
// quarter of the step's bits more. Orbits that pass close to 0 near the
// minibrots of a deep path lose bits there: at zoom 1e634 one pixel's count
// settled only 200 bits below the step, and stayed from there to 1500.
inline mpfr_prec_t directBits(long stepExponent)
{
    return 80 - stepExponent + (stepExponent < 0 ? -stepExponent / 4 : 0);
}

// Pixel (k, r), row 0 at the top, is re + (k - W/2)*step + i*(im + (H - 1 -
// r - H/2)*step), step = 4/(zoom*H), halves rounded down. `pixels` lists
// the pixels to count as k + r*W; all of them when empty. On `threads`
// threads; the counts in the order of `pixels`.
inline std::vector<int32_t> directCounts(const DirectView& view, int threads, std::vector<int> pixels = {})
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
    const mpfr_prec_t bits = directBits(mpfr_get_exp(probe));
    mpfr_clear(probe);
    if (pixels.empty())
        for (int p = 0; p < view.width * view.height; ++p)
            pixels.push_back(p);
    std::vector<int32_t> counts(pixels.size());
    std::atomic<int> next{0};
    auto work = [&] {
        mpq_t x, y;
        mpq_inits(x, y, nullptr);
        mpfr_t cr, ci;
        mpfr_inits2(bits, cr, ci, (mpfr_ptr)nullptr);
        for (int i; (i = next.fetch_add(1)) < (int)counts.size();) {
            const int k = pixels[i] % view.width, r = pixels[i] / view.width;
            mpq_set_si(x, k - view.width / 2, 1);
            mpq_mul(x, x, step);
            mpq_add(x, x, re);
            mpq_set_si(y, view.height - 1 - r - view.height / 2, 1);
            mpq_mul(y, y, step);
            mpq_add(y, y, im);
            mpfr_set_q(cr, x, MPFR_RNDN);
            mpfr_set_q(ci, y, MPFR_RNDN);
            counts[i] = directCount(cr, ci, view.limit, bits);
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
