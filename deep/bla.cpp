// The table of merged steps (bivariate linear approximation). One perturbed
// step from orbit index m is z <- 2Z_m z + z^2 + dc; dropping z^2 leaves the
// linear step z <- a z + b dc with a = 2Z_m, b = 1, whose error is below
// BlaTolerance of the kept term 2Z_m z while |z| < BlaTolerance |2Z_m|.
// Two neighbouring steps x then y merge into a = a_y a_x, b = a_y b_x + b_y,
// valid while z stays within x's radius and x's result within y's:
//   r = min(r_x, (r_y - |b_x| reach) / |a_x|),
// reach the largest |dc| of the image. Each merged step's radius also keeps
// the orbit point between its halves inside the escape circle
// (|Z| + |z| < 2), so that no step skips an iteration at which the pixel
// could have escaped.
#include "deep/deep.h"

namespace {

// The share of the kept linear term that a dropped z^2 may reach. The
// counts of the tests' views hold at this bound with a hundredfold margin
// below the largest that still keeps them; see the README.
constexpr double BlaTolerance = 0x1p-40;

template <class A>
struct Linear {
    typename A::Complex a, b;
    typename A::Real r;
};

template <class A>
Linear<A> singleStep(const DeepEngine& engine, int64_t m)
{
    const typename A::Complex Z = A::orbit(engine.orbit.data(), engine.tiny, m);
    const typename A::Complex twice = A::add(Z, Z);
    return {twice, A::complex({1, 0}), A::magnitude(twice) * A::real(BlaTolerance)};
}

// x then y, with Z the orbit's value between them.
template <class A>
Linear<A> mergeSteps(const Linear<A>& x, const Linear<A>& y, typename A::Complex Z, typename A::Real reach)
{
    using Real = typename A::Real;
    Linear<A> out;
    out.a = A::mul(y.a, x.a);
    out.b = A::add(A::mul(y.a, x.b), y.b);
    // Inside the escape circle with a margin for the linear steps' error.
    const Real inside = (A::real(2) - A::magnitude(Z)) * A::real(1 - 0x1p-10);
    const Real ry = minimum(y.r, inside);
    const Real room = ry - A::magnitude(x.b) * reach;
    const Real scale = A::magnitude(x.a);
    if (!A::positive(room))
        out.r = A::real(0);
    else if (!A::positive(scale))
        out.r = x.r;  // every z lands on b dc
    else
        out.r = minimum(x.r, room / scale);
    if (!A::positive(out.r))  // NaN from an overflowed double step, too
        out.r = A::real(0);
    return out;
}

template <class A>
typename A::Real reachOf(const DeepEngine& engine);

template <>
double reachOf<DoubleArith>(const DeepEngine& engine)
{
    return toDouble(engine.reach);
}

template <>
WideDouble reachOf<WideArith>(const DeepEngine& engine)
{
    return engine.reach;
}

template <class A>
void buildLevels(const DeepEngine& engine, BlaTable<A>* table)
{
    using Real = typename A::Real;
    table->levels.clear();
    table->levels.emplace_back();
    const Real reach = reachOf<A>(engine);
    std::vector<Real> radii, nextRadii;
    for (int k = 1;; ++k) {
        const int64_t span = (int64_t)1 << k;
        const int64_t count = (engine.last - 1) / span;  // steps from 1 + i*span ending by last
        if (count < 1)
            break;
        std::vector<BlaStep<A>> level;
        if (!reserveAll(&level, (size_t)count))
            break;
        nextRadii.assign((size_t)count, Real());
        for (int64_t i = 0; i < count; ++i) {
            const int64_t m = 1 + i * span, middle = m + span / 2;
            Linear<A> x, y;
            if (k == 1) {
                x = singleStep<A>(engine, m);
                y = singleStep<A>(engine, middle);
            } else {
                const BlaStep<A>& sx = table->levels[k - 1][2 * i];
                const BlaStep<A>& sy = table->levels[k - 1][2 * i + 1];
                x = {sx.a, sx.b, radii[2 * i]};
                y = {sy.a, sy.b, radii[2 * i + 1]};
            }
            const Linear<A> merged =
                mergeSteps<A>(x, y, A::orbit(engine.orbit.data(), engine.tiny, middle), reach);
            level.push_back({merged.a, merged.b, merged.r * merged.r});
            nextRadii[i] = merged.r;
        }
        table->levels.push_back(std::move(level));
        radii.swap(nextRadii);
    }
}

template <class A>
int64_t bytesOf(const BlaTable<A>& table)
{
    int64_t bytes = 0;
    for (const auto& level : table.levels)
        bytes += (int64_t)(level.capacity() * sizeof(BlaStep<A>));
    return bytes;
}

}  // namespace

void buildTable(DeepEngine* engine)
{
    if (engine->wide) {
        buildLevels<WideArith>(*engine, &engine->wideTable);
        engine->tableBytes = bytesOf(engine->wideTable);
    } else {
        buildLevels<DoubleArith>(*engine, &engine->doubleTable);
        engine->tableBytes = bytesOf(engine->doubleTable);
    }
}
