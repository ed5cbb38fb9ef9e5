// One pixel of the deep engine, on the thread computing its row. The orbit
// starts at z_0 = 0, so that the explorer's z = c is index 1 and count n
// means |Z_{n+1} + z|^2 > 4 first. The pixel keeps z, its difference from the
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
// the state once per step and keeps one earlier state.
#include "deep/deep.h"

#include "platform/platform.h"

namespace {

struct Tally {
    int64_t iterations = 0, perturbed = 0, merged = 0, rebases = 0, repeats = 0, inside = 0;
};

template <class A>
const BlaTable<A>& tableOf(const DeepEngine& engine);

template <>
const BlaTable<DoubleArith>& tableOf<DoubleArith>(const DeepEngine& engine)
{
    return engine.doubleTable;
}

template <>
const BlaTable<WideArith>& tableOf<WideArith>(const DeepEngine& engine)
{
    return engine.wideTable;
}

// The lowest set bit's index of x > 0.
int lowestBit(int64_t x)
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

template <class A>
int32_t countPixel(const DeepEngine& engine, typename A::Complex dc, Tally* tally)
{
    using Complex = typename A::Complex;
    using Real = typename A::Real;
    const DoubleComplex* orbit = engine.orbit.data();
    const std::vector<std::vector<BlaStep<A>>>& levels = tableOf<A>(engine).levels;
    const int topLevel = engine.useTable ? (int)levels.size() - 1 : 0;
    const int64_t limit = engine.limit, last = engine.last;
    const Real nearFour = A::real(4 - 0x1p-40);
    int64_t m = 1, j = 1;
    Complex z = dc;
    int64_t savedM = -1, power = 1, steps = 0;
    Complex savedZ = z;
    for (;;) {
        const Complex Z = A::orbit(orbit, engine.tiny, m);
        const Complex full = A::add(Z, z);
        const Real fullNorm = A::norm(full);
        if (fullNorm > nearFour && escapes<A>(engine, m, Z, z, fullNorm)) {
            tally->iterations += j - 1;
            return (int32_t)(j - 1);
        }
        if (j == limit)
            break;
        Real zNorm = A::norm(z);
        if (m == last || fullNorm < zNorm || (m > 0 && A::norm(Z) < zNorm)) {
            z = full;
            zNorm = fullNorm;
            m = 0;
            ++tally->rebases;
        }
        if (m == savedM && A::same(z, savedZ)) {
            ++tally->repeats;
            break;
        }
        if (++steps == power) {
            savedM = m;
            savedZ = z;
            power *= 2;
            steps = 0;
        }
        // The longest valid step: level k holds steps from m = 1 + i*2^k. A
        // step's radius is at most that of its first half, the step one
        // level down from the same m, so where level 1 fails every level
        // fails, as it does for most single steps.
        int k = m >= 2 ? lowestBit(m - 1) : topLevel;
        k = k < topLevel ? k : topLevel;
        bool merged = false;
        const bool anyValid = m >= 1 && k >= 1 && ((m - 1) >> 1) < (int64_t)levels[1].size() &&
                              zNorm < levels[1][(m - 1) >> 1].r2;
        for (; anyValid && k >= 1; --k) {
            const std::vector<BlaStep<A>>& level = levels[k];
            const int64_t i = (m - 1) >> k;
            if (i < (int64_t)level.size() && zNorm < level[i].r2) {
                const BlaStep<A>& s = level[i];
                z = A::add(A::mul(s.a, z), A::mul(s.b, dc));
                m += (int64_t)1 << k;
                j += (int64_t)1 << k;
                merged = true;
                ++tally->merged;
                break;
            }
        }
        if (!merged) {
            z = A::step(m == 0 ? A::complex({0, 0}) : Z, z, dc);
            ++m;
            ++j;
            ++tally->perturbed;
        }
        // A step past the limit skipped only iterations inside the circle.
        if (j > limit)
            break;
    }
    tally->iterations += limit;
    ++tally->inside;
    return -1;
}

template <class A>
typename A::Complex offsetOf(const DeepEngine& engine, int column, int row);

WideComplex wideOffset(const DeepEngine& engine, int column, int row)
{
    const double k = (double)column - (double)(engine.width / 2);
    const double l = (double)(engine.height - 1 - row) - (double)(engine.height / 2);
    const WideComplex grid = normalisedWide(k * engine.step.m, l * engine.step.m, engine.step.e);
    return engine.offset + grid;
}

template <>
DoubleComplex offsetOf<DoubleArith>(const DeepEngine& engine, int column, int row)
{
    return toDouble(wideOffset(engine, column, row));
}

template <>
WideComplex offsetOf<WideArith>(const DeepEngine& engine, int column, int row)
{
    return wideOffset(engine, column, row);
}

template <class A>
void computeRow(const DeepEngine& engine, int row, int32_t* counts)
{
    Tally tally;
    for (int k = 0; k < engine.width; ++k)
        counts[k] = countPixel<A>(engine, offsetOf<A>(engine, k, row), &tally);
    engine.tally.iterations += tally.iterations;
    engine.tally.perturbed += tally.perturbed;
    engine.tally.merged += tally.merged;
    engine.tally.rebases += tally.rebases;
    engine.tally.repeats += tally.repeats;
    engine.tally.inside += tally.inside;
}

void computeDeepRow(const void* raw, int row, int32_t* counts)
{
    const DeepEngine& engine = *(const DeepEngine*)raw;
    // A library may have changed the thread's rounding; the counts rest on it.
    platformSetDefaultFloatMode();
    if (engine.wide)
        computeRow<WideArith>(engine, row, counts);
    else
        computeRow<DoubleArith>(engine, row, counts);
}

}  // namespace

RowSource deepRowSource(const DeepEngine* engine)
{
    return {computeDeepRow, engine};
}
