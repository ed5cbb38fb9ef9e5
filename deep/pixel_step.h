// One pixel of the deep engine, a step at a time. The orbit starts at
// z_0 = 0, so that the explorer's z = c is index 1 and count n means
// |Z_{n+1} + z|^2 > 4 first. The pixel keeps z, its difference from the
// orbit at index m, and j, the index of its own orbit:
//   - it escapes at |Z_m + z|^2 > 4, with count j - 1;
//   - where |Z_m + z| < |z| or |Z_m| < |z|, or at the orbit's last value,
//     it rebases: z <- Z_m + z, m <- 0, which with Z_0 = 0 changes no value
//     at all. Either test keeps the new z's rounding within a double's of
//     the old: the first makes z smaller, the second at most twice as large
//     and never smaller than the old. The second rebases a point of a
//     minibrot's interior once a period where the orbit passes near 0, so
//     that its state (m, z) can come back;
//   - then it takes the longest step of the table valid for |z| at m, else
//     one perturbed step.
// Its state (m, z) decides everything it does next, so a state seen before
// means a cycle without escape: the point is inside, count -1, exactly what
// it would reach at the limit. Brent's check finds the cycle; it looks at
// the state after each rebase and keeps one earlier such state.
#pragma once

#include "deep/deep.h"

struct PixelTally {
    int64_t iterations = 0, perturbed = 0, merged = 0, rebases = 0, repeats = 0, inside = 0;
};

inline void addTally(const DeepEngine& engine, const PixelTally& tally)
{
    engine.tally.iterations += tally.iterations;
    engine.tally.perturbed += tally.perturbed;
    engine.tally.merged += tally.merged;
    engine.tally.rebases += tally.rebases;
    engine.tally.repeats += tally.repeats;
    engine.tally.inside += tally.inside;
}

// Pixel (column, row)'s difference from the orbit's point.
template <class A>
typename A::Complex offsetOf(const DeepEngine& engine, int column, int row);

inline WideComplex wideOffset(const DeepEngine& engine, int column, int row)
{
    const double k = (double)column - (double)(engine.width / 2);
    const double l = (double)(engine.height - 1 - row) - (double)(engine.height / 2);
    const WideComplex grid = normalisedWide(k * engine.step.m, l * engine.step.m, engine.step.e);
    return engine.offset + grid;
}

template <>
inline DoubleComplex offsetOf<DoubleArith>(const DeepEngine& engine, int column, int row)
{
    return toDouble(wideOffset(engine, column, row));
}

template <>
inline WideComplex offsetOf<WideArith>(const DeepEngine& engine, int column, int row)
{
    return wideOffset(engine, column, row);
}

template <class A>
const BlaTable<A>& tableOf(const DeepEngine& engine);

template <>
inline const BlaTable<DoubleArith>& tableOf<DoubleArith>(const DeepEngine& engine)
{
    return engine.doubleTable;
}

template <>
inline const BlaTable<WideArith>& tableOf<WideArith>(const DeepEngine& engine)
{
    return engine.wideTable;
}

// The lowest set bit's index of x > 0.
inline int lowestBit(int64_t x)
{
    return __builtin_ctzll((unsigned long long)x);
}

// |Z_m + z|^2 > 4, given that it is above 4 - 2^-40 in the pixel's arithmetic.
template <class A>
bool escapes(const DeepEngine& engine, int64_t m, typename A::Complex Z, typename A::Complex z,
             typename A::Real fullNorm)
{
    if (fullNorm > A::real(4 + 0x1p-40))
        return true;
    const CircleGap* near = findIndex(engine.nearCircle, m);
    if (!near)
        return fullNorm > A::real(4);
    const typename A::Real dot = A::dot(Z, z);
    return A::positive(A::real(near->gap) + dot + dot + A::norm(z));
}

// What every pixel of a row reads: the orbit and the table.
template <class A>
struct PixelWalk {
    const DeepEngine* engine;
    const DoubleComplex* orbit;
    const std::vector<std::vector<BlaStep<A>>>* levels;
    int topLevel;
    int64_t limit, last;
    typename A::Real nearFour;
};

template <class A>
PixelWalk<A> walkOf(const DeepEngine& engine)
{
    const std::vector<std::vector<BlaStep<A>>>& levels = tableOf<A>(engine).levels;
    return {&engine, engine.orbit.data(), &levels, engine.useTable ? (int)levels.size() - 1 : 0,
            engine.limit, engine.last, A::real(4 - 0x1p-40)};
}

// One pixel's state: its difference z from the orbit at index m, its own
// index j, and Brent's saved state.
template <class A>
struct DeepPixel {
    typename A::Complex z, dc, savedZ;
    int64_t m, j, savedM, power, steps;
    int column;  // -1 where the lane has no pixel
};

template <class A>
void startPixel(DeepPixel<A>* p, typename A::Complex dc, int column)
{
    *p = {dc, dc, dc, 1, 1, -1, 1, 0, column};
}

// Takes the longest step of the table valid for p at m; false where none is.
template <class A>
bool takeMerged(const PixelWalk<A>& walk, DeepPixel<A>* p, typename A::Real zNorm)
{
    // Level k holds steps from m = 1 + i*2^k. A step's radius is at most that
    // of its first half, the step one level down from the same m, so where
    // level 1 fails every level fails, as it does for most single steps.
    const std::vector<std::vector<BlaStep<A>>>& levels = *walk.levels;
    const int64_t m = p->m;
    if (m < 1 || walk.topLevel < 1)
        return false;
    const std::vector<BlaStep<A>>& first = levels[1];
    if (((m - 1) >> 1) >= (int64_t)first.size() || !(zNorm < first[(m - 1) >> 1].r2))
        return false;
    int k = m >= 2 ? lowestBit(m - 1) : walk.topLevel;
    k = k < walk.topLevel ? k : walk.topLevel;
    for (; k >= 1; --k) {
        const std::vector<BlaStep<A>>& level = levels[k];
        const int64_t i = (m - 1) >> k;
        if (i < (int64_t)level.size() && zNorm < level[i].r2) {
            const BlaStep<A>& s = level[i];
            p->z = A::add(A::mul(s.a, p->z), A::mul(s.b, p->dc));
            p->m += (int64_t)1 << k;
            p->j += (int64_t)1 << k;
            return true;
        }
    }
    return false;
}

template <class A>
bool finishInside(const PixelWalk<A>& walk, PixelTally* tally, int32_t* count)
{
    tally->iterations += walk.limit;
    ++tally->inside;
    *count = -1;
    return true;
}

// Brent's check on the states just after a rebase: m only grows between
// rebases, so a state can come back only through one, and a cycle of states
// is a cycle of these.
template <class A>
bool repeats(DeepPixel<A>* p)
{
    if (p->m == p->savedM && A::same(p->z, p->savedZ))
        return true;
    if (++p->steps == p->power) {
        p->savedM = p->m;
        p->savedZ = p->z;
        p->power *= 2;
        p->steps = 0;
    }
    return false;
}

// One step of p, a merged or a single one; true when its count is known,
// in *count.
template <class A>
bool advancePixel(const PixelWalk<A>& walk, DeepPixel<A>* p, PixelTally* tally, int32_t* count)
{
    using Complex = typename A::Complex;
    using Real = typename A::Real;
    const Complex Z = A::orbit(walk.orbit, walk.engine->tiny, p->m);
    const Complex full = A::add(Z, p->z);
    const Real fullNorm = A::norm(full);
    if (fullNorm > walk.nearFour && escapes<A>(*walk.engine, p->m, Z, p->z, fullNorm)) {
        tally->iterations += p->j - 1;
        *count = (int32_t)(p->j - 1);
        return true;
    }
    if (p->j == walk.limit)
        return finishInside(walk, tally, count);
    Real zNorm = A::norm(p->z);
    if (p->m == walk.last || fullNorm < zNorm || (p->m > 0 && A::norm(Z) < zNorm)) {
        p->z = full;
        zNorm = fullNorm;
        p->m = 0;
        ++tally->rebases;
        if (repeats(p)) {
            ++tally->repeats;
            return finishInside(walk, tally, count);
        }
    }
    if (takeMerged(walk, p, zNorm)) {
        ++tally->merged;
    } else {
        p->z = A::step(p->m == 0 ? A::complex({0, 0}) : Z, p->z, p->dc);
        ++p->m;
        ++p->j;
        ++tally->perturbed;
    }
    // A step past the limit skipped only iterations inside the circle.
    return p->j > walk.limit && finishInside(walk, tally, count);
}

// A row of a view in doubles, eight pixels at a time in AVX-512 lanes, each
// pixel's steps exactly those of advancePixel (deep/lanes_avx512.cpp); only
// where deepLanesOffered says so.
void computeLanesAvx512(const DeepEngine& engine, int row, int32_t* counts);
