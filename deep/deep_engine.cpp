// The deep engine's plan, its build and its report. The plan reads the view
// and decides the reference's bits, the kind of arithmetic and the memory,
// and refuses what would not fit, all before any work.
#include <mpfr.h>

#include <cmath>
#include <cstdio>

#include "deep/deep.h"
#include "platform/platform.h"

namespace {

double secondsSince(int64_t begun)
{
    int64_t now = 0, frequency = 1;
    platformCounterRead(&now);
    platformCounterFrequency(&frequency);
    return (double)(now - begun) / (double)frequency;
}

WideDouble wideOf(const mpq_t q)
{
    mpfr_t x;
    mpfr_init2(x, 64);
    mpfr_set_q(x, q, MPFR_RNDN);
    WideDouble out = {0, WideZeroExponent};
    if (!mpfr_zero_p(x)) {
        long exponent = 0;
        const double m = mpfr_get_d_2exp(&exponent, x, MPFR_RNDN);
        out = normalisedWide(m, (int32_t)exponent);
    }
    mpfr_clear(x);
    return out;
}

// The power of ten of a decimal text's last digit: -3 for 1.250, 2 for 5e2.
long lastDigitPower(const std::string& text)
{
    long fraction = 0, exponent = 0;
    bool point = false;
    size_t at = 0;
    for (; at < text.size() && text[at] != 'e' && text[at] != 'E'; ++at) {
        if (text[at] == '.')
            point = true;
        else if (point && text[at] >= '0' && text[at] <= '9')
            ++fraction;
    }
    if (at < text.size())
        exponent = strtol(text.c_str() + at + 1, nullptr, 10);
    return exponent - fraction;
}

std::string mebibytes(int64_t bytes)
{
    char text[32];
    snprintf(text, sizeof text, "%.1f MiB", (double)bytes / 1048576.0);
    return text;
}

// A note for --verbose where a centre's digits stop above the pixel.
void noteShortCentre(const char* name, const std::string& text, double log10Step, std::vector<std::string>* notes)
{
    const long last = lastDigitPower(text);
    if ((double)last <= log10Step)
        return;
    notes->push_back(std::string(name) + " " + text.substr(0, 24) + (text.size() > 24 ? "..." : "") +
                     " stops at digits of 1e" + std::to_string(last) + ", where a pixel is about 1e" +
                     std::to_string((long)std::floor(log10Step)) +
                     ": the centre is rendered as given, the digits beyond it taken as 0");
}

}  // namespace

int64_t deepEngineBytes(int64_t limit, bool wide)
{
    // The orbit's values and about one merged step per iteration: levels of
    // half, a quarter, ... of the orbit's length.
    const int64_t step = wide ? (int64_t)sizeof(BlaStep<WideArith>) : (int64_t)sizeof(BlaStep<DoubleArith>);
    return (limit + 1) * (int64_t)sizeof(DoubleComplex) + limit * step;
}

int64_t deepMemoryCap()
{
    const int64_t physical = platformPhysicalMemoryBytes();
    int64_t cap = physical > 0 ? physical / 2 : (int64_t)1 << 31;
    if (sizeof(void*) < 8 && cap > ((int64_t)3 << 29))
        cap = (int64_t)3 << 29;  // 1.5 GiB of a 32-bit address space
    return cap;
}

bool planDeepEngine(const RenderRequest& request, const ExactView& view, DeepEngine* engine,
                    std::vector<std::string>* notes, std::string* error)
{
    engine->width = request.width;
    engine->height = request.height;
    engine->limit = request.limit;
    engine->useTable = !request.noBla;
    engine->step = wideOf(view.step);
    // step < 2^(e + 1). The reference's point is the centre rounded to 72
    // bits below the step's leading bit, within 2^-70 steps of it (|centre|
    // < 4), and each iteration rounds at about 2^-71 steps. Orbits that pass
    // close to 0 at the minibrots of a deep path lose bits there, and the
    // rounding of the orbit enters every pixel's own orbit: an eighth of the
    // step's bits more keeps them (at zoom 1e634 one pixel's count settled
    // only 200 bits below the step; here that is 335).
    const int32_t e = engine->step.e;
    engine->wide = e < WideStepExponent;
    engine->lanes = engine->wide ? DeepLanesSingle : deepLanesOffered();
    engine->bits = 72 - e + (e < 0 ? -e / 8 : 0);
    const int64_t bytes = deepEngineBytes(request.limit, engine->wide);
    const int64_t cap = deepMemoryCap();
    if (bytes > cap) {
        *error = "the deep engine would need " + mebibytes(bytes) + " for its orbit and table at limit " +
                 std::to_string(request.limit) + ", more than its limit of " + mebibytes(cap) +
                 " (half the machine's memory): give a lower --limit, at most " +
                 std::to_string(cap / deepEngineBytes(1, engine->wide)) + " here";
        return false;
    }
    // The offset of the centre from the reference's point, and the reach.
    mpfr_t rounded;
    mpfr_init2(rounded, engine->bits);
    mpq_t difference, q;
    mpq_inits(difference, q, nullptr);
    WideDouble parts[2];
    const mpq_t* centre[2] = {&view.re, &view.im};
    for (int i = 0; i < 2; ++i) {
        mpfr_set_q(rounded, *centre[i], MPFR_RNDN);
        mpfr_get_q(q, rounded);
        mpq_sub(difference, *centre[i], q);
        parts[i] = wideOf(difference);
    }
    mpq_clears(difference, q, nullptr);
    mpfr_clear(rounded);
    engine->offset = WideComplex{parts[0].m, 0, parts[0].e} + WideComplex{0, parts[1].m, parts[1].e};
    const double corner = std::hypot(request.width / 2 + 1.0, request.height / 2 + 1.0);
    engine->reach = (magnitude(engine->offset) + engine->step * toWide(corner)) * toWide(1.01);
    const double log10Step = ((double)e + std::log2(engine->step.m)) * std::log10(2.0);
    noteShortCentre("--re", request.re, log10Step, notes);
    noteShortCentre("--im", request.im, log10Step, notes);
    return true;
}

bool buildDeepEngine(const ExactView& view, DeepEngine* engine, std::string* error)
{
    int64_t begun = 0;
    platformCounterRead(&begun);
    if (!computeOrbit(view.re, view.im, engine->bits, engine)) {
        *error = "not enough memory for the reference orbit (" +
                 mebibytes((engine->limit + 1) * (int64_t)sizeof(DoubleComplex)) + ")";
        return false;  // or stopped, which the caller tells by the signal
    }
    engine->orbit.shrink_to_fit();
    engine->orbitBytes = (int64_t)(engine->orbit.capacity() * sizeof(DoubleComplex) +
                                   engine->tiny.capacity() * sizeof(TinyOrbitValue));
    engine->orbitSeconds = secondsSince(begun);
    platformCounterRead(&begun);
    if (engine->useTable)
        buildTable(engine);
    engine->tableSeconds = secondsSince(begun);
    return true;
}

std::string deepStatsText(const DeepEngine& engine, double wallSeconds)
{
    const double pixels = (double)engine.width * engine.height;
    const DeepTally& t = engine.tally;
    const size_t levels = engine.wide ? engine.wideTable.levels.size() : engine.doubleTable.levels.size();
    char text[1200];
    snprintf(text, sizeof text,
             "engine        deep, pixels in %s, reference of %d bits\n"
             "reference     %lld iterations%s, %.3f s, %s\n"
             "table         %s, %.3f s, %s\n"
             "per pixel     %.1f iterations, %.1f table steps, %.1f single steps, %.2f rebases\n"
             "inside        %.1f %% of the pixels, %.1f %% stopped early by the repeat check\n"
             "deep rate     %.0f million iterations per second of wall time\n"
             "deep total    %.3f s: orbit, table and rows\n",
             engine.wide                        ? "wide exponents"
             : engine.lanes == DeepLanesAvx512 ? "doubles, 8 at once in AVX-512 lanes"
                                               : "doubles",
             engine.bits, (long long)engine.last,
             engine.escaped ? " (it escapes)" : "", engine.orbitSeconds, mebibytes(engine.orbitBytes).c_str(),
             engine.useTable ? (std::to_string(levels > 0 ? levels - 1 : 0) + " levels").c_str() : "not used",
             engine.tableSeconds, mebibytes(engine.tableBytes).c_str(), (double)t.iterations / pixels,
             (double)t.merged / pixels, (double)t.perturbed / pixels, (double)t.rebases / pixels,
             100.0 * (double)t.inside / pixels, 100.0 * (double)t.repeats / pixels,
             wallSeconds > 0 ? (double)t.iterations / wallSeconds / 1e6 : 0.0,
             engine.orbitSeconds + engine.tableSeconds + wallSeconds);
    return text;
}
