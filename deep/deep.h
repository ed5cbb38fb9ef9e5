// The deep engine: views of any depth, by perturbation around one reference
// orbit computed with MPFR, with rebasing, a table of merged linear steps
// (BLA) and a repeat check that stops points inside the set early. Every
// pixel's count is meant to be the direct iteration's: the tests hold it to
// one in MPFR. Planned and checked before any work, then built (the orbit
// and the table, on one core), then its rows computed on every core.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "deep/arith.h"
#include "plane/view.h"
#include "request/request.h"
#include "still/still.h"

// Views whose step is below 2^-960 (about 1e-289) iterate in wide exponents:
// below it a pixel's first difference from the orbit no longer has a
// double's 53 bits of its own.
constexpr int WideStepExponent = -960;

// A linear step over 2^k iterations from orbit index m: z <- a*z + b*dc,
// valid while |z|^2 < r2.
template <class A>
struct BlaStep {
    typename A::Complex a, b;
    typename A::Real r2;
};

// Level k (1 and up) holds the steps from m = 1 + i*2^k, i = 0, 1, ...
template <class A>
struct BlaTable {
    std::vector<std::vector<BlaStep<A>>> levels;  // levels[0] stays empty
};

// What the pixels of a row did, summed over the image.
struct DeepTally {
    std::atomic<int64_t> iterations{0};     // the counts, limit for points inside
    std::atomic<int64_t> perturbed{0};      // single perturbed steps
    std::atomic<int64_t> merged{0};         // steps of the table taken
    std::atomic<int64_t> rebases{0};
    std::atomic<int64_t> repeats{0};        // points stopped by the repeat check
    std::atomic<int64_t> inside{0};         // points with count -1
};

// How the rows of a view in doubles step their pixels: one at a time, or
// eight at once in AVX-512 lanes (x86-64 processors that have them).
enum DeepLanes : int { DeepLanesSingle, DeepLanesAvx512 };

struct DeepEngine {
    int width = 0, height = 0, limit = 0;
    bool wide = false;   // WideArith; else DoubleArith
    bool useTable = true;
    DeepLanes lanes = DeepLanesSingle;
    int bits = 0;        // of the reference orbit in MPFR
    std::string centreRe, centreIm;   // the reference's point, as decimals (for --verbose)
    // The orbit Z_0 = 0, Z_1 = C, ... Z_last, stored in doubles: last is the
    // limit or the index at which it escaped.
    std::vector<DoubleComplex> orbit;
    std::vector<TinyOrbitValue> tiny;
    std::vector<CircleGap> nearCircle;
    int64_t last = 0;
    bool escaped = false;
    BlaTable<DoubleArith> doubleTable;
    BlaTable<WideArith> wideTable;
    // Pixel (k, r) is dc = offset + (k - floor(W/2), H - 1 - r - floor(H/2)) * step
    // away from the orbit's point.
    WideComplex offset;
    WideDouble step;
    WideDouble reach;    // the largest |dc| of any pixel, with a margin
    // Planned memory and the measured times.
    int64_t orbitBytes = 0, tableBytes = 0;
    double orbitSeconds = 0, tableSeconds = 0;
    mutable DeepTally tally;
};

// Reserves room for n values; false where memory runs out. The standard
// library says so by an exception, taken here and nowhere else.
template <class T>
bool reserveAll(std::vector<T>* values, size_t n)
{
    try {
        values->reserve(n);
    } catch (...) {
        return false;
    }
    return true;
}

// The bytes the engine would take at `limit` iterations, the orbit and
// the table; and the most the machine gives it, half its memory (on 32-bit
// builds also 1.5 GiB, what its address space leaves).
int64_t deepEngineBytes(int64_t limit, bool wide);
int64_t deepMemoryCap();

// Works out the view's precision, kind of arithmetic and memory, without
// computing anything; false with the reason (a view that needs more memory
// than deepMemoryCap). `notes` gets what --verbose says.
bool planDeepEngine(const RenderRequest& request, const ExactView& view, DeepEngine* engine,
                    std::vector<std::string>* notes, std::string* error);
// Computes the orbit and the table; false where memory runs out.
bool buildDeepEngine(const ExactView& view, DeepEngine* engine, std::string* error);

// The reference orbit of (re, im) at `bits`, into engine->orbit (deep/reference.cpp);
// false where memory runs out or a stop signal came.
bool computeOrbit(const mpq_t re, const mpq_t im, int bits, DeepEngine* engine);
// The table of merged steps from the orbit (deep/bla.cpp).
void buildTable(DeepEngine* engine);

// The fastest lanes this build and processor offer.
DeepLanes deepLanesOffered();
// The rows, for the stream (deep/pixel.cpp).
RowSource deepRowSource(const DeepEngine* engine);
// The lines --stats prints about the engine.
std::string deepStatsText(const DeepEngine& engine, double wallSeconds);
