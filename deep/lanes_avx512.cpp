// Eight pixels of a row at once, in AVX-512 lanes. One pixel alone leaves
// the processor waiting on each step's result and on its branches; the
// lanes take their single steps, their steps of the table and their rebases
// together, and hand the rest (the escape test, the limit) to advancePixel,
// one lane at a time. Each lane's step is advancePixel's, operation for
// operation and without fused multiply-adds, so every pixel goes through
// exactly the steps it would alone and ends with the same count.
#include "compute/compute.h"
#include "deep/pixel_step.h"

#if defined(__x86_64__)
#if defined(__GNUC__) && !defined(__clang__)
// GCC 12's shifts and minima start from a deliberately undefined vector and
// then warn of it where they are inlined.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include <cstddef>

namespace {

constexpr int Lanes = 8;

// What the vector step reads and writes, a lane a column: the pixel's z, dc,
// m and j, and Brent's check. The column stays in its DeepPixel.
struct alignas(64) LaneState {
    double zr[Lanes], zi[Lanes], dcr[Lanes], dci[Lanes];
    int64_t m[Lanes], j[Lanes];
    double savedZr[Lanes], savedZi[Lanes];
    int64_t savedM[Lanes], power[Lanes], steps[Lanes];
};

void putLane(const DeepPixel<DoubleArith>& p, LaneState* s, int lane)
{
    s->zr[lane] = p.z.re;
    s->zi[lane] = p.z.im;
    s->dcr[lane] = p.dc.re;
    s->dci[lane] = p.dc.im;
    s->m[lane] = p.m;
    s->j[lane] = p.j;
    s->savedZr[lane] = p.savedZ.re;
    s->savedZi[lane] = p.savedZ.im;
    s->savedM[lane] = p.savedM;
    s->power[lane] = p.power;
    s->steps[lane] = p.steps;
}

void getLane(const LaneState& s, int lane, DeepPixel<DoubleArith>* p)
{
    p->z = {s.zr[lane], s.zi[lane]};
    p->m = s.m[lane];
    p->j = s.j[lane];
    p->savedZ = {s.savedZr[lane], s.savedZi[lane]};
    p->savedM = s.savedM[lane];
    p->power = s.power[lane];
    p->steps = s.steps[lane];
}

struct LaneRow {
    const DeepEngine* engine;
    PixelWalk<DoubleArith> walk;
    int row, next;
    int32_t* counts;
    LaneState state;
    DeepPixel<DoubleArith> pixels[Lanes];
    unsigned busy;  // a bit a lane with a pixel
};

// The lane's pixel is done; m = 0 is a valid index for the gathers it no
// longer takes.
void retireLane(LaneRow* r, int lane)
{
    r->busy &= ~(1u << lane);
    r->state.m[lane] = 0;
}

void fillLane(LaneRow* r, int lane)
{
    if (r->next >= r->engine->width) {
        retireLane(r, lane);
        return;
    }
    const DoubleComplex dc = offsetOf<DoubleArith>(*r->engine, r->next, r->row);
    startPixel(&r->pixels[lane], dc, r->next);
    putLane(r->pixels[lane], &r->state, lane);
    r->busy |= 1u << lane;
    ++r->next;
}

// One step of advancePixel for the lane, between the vector steps.
void stepLaneAlone(LaneRow* r, int lane, PixelTally* tally)
{
    DeepPixel<DoubleArith>& p = r->pixels[lane];
    getLane(r->state, lane, &p);
    int32_t count;
    if (advancePixel(r->walk, &p, tally, &count)) {
        r->counts[p.column] = count;
        retireLane(r, lane);
        return;
    }
    putLane(p, &r->state, lane);
}

// Where each level's steps lie, in bytes from level 1's first, so that one
// gather of scale 1 reaches any level's step. Levels run to 30 at most (the
// limit is below 2^31), so four vectors hold every level's place.
struct LevelPlaces {
    const char* anchor;
    alignas(64) int64_t at[32];
    int top;
};

LevelPlaces levelPlaces(const PixelWalk<DoubleArith>& walk)
{
    LevelPlaces places = {nullptr, {}, walk.topLevel < 31 ? walk.topLevel : 31};
    if (walk.topLevel < 1)
        return places;
    const std::vector<std::vector<BlaStep<DoubleArith>>>& levels = *walk.levels;
    places.anchor = (const char*)levels[1].data();
    for (int k = 1; k <= places.top; ++k)
        places.at[k] = (int64_t)((uintptr_t)levels[k].data() - (uintptr_t)places.anchor);
    return places;
}

// The lanes that leave the vector step: to advancePixel, or done as inside.
struct LaneExits {
    unsigned other, inside;
};

#define VEXA_TARGET __attribute__((target("avx512f,avx512cd")))
#define VEXA_INLINE VEXA_TARGET inline __attribute__((always_inline))

// The levels' places in registers, and the table's bounds.
struct Places {
    __m512i at[4];
    const char* anchor;
    __m512i top, last;
};

VEXA_INLINE Places loadPlaces(const LevelPlaces& places, int64_t last)
{
    return {{_mm512_load_si512(places.at), _mm512_load_si512(places.at + 8), _mm512_load_si512(places.at + 16),
             _mm512_load_si512(places.at + 24)},
            places.anchor, _mm512_set1_epi64(places.top), _mm512_set1_epi64(last)};
}

// The byte offset of the step at level k (a lane each) for index m - 1 = x.
VEXA_INLINE __m512i stepPlace(const Places& places, __m512i k, __m512i x)
{
    const __m512i low = _mm512_permutex2var_epi64(places.at[0], k, places.at[1]);
    const __m512i high = _mm512_permutex2var_epi64(places.at[2], k, places.at[3]);
    const __m512i base = _mm512_mask_blend_epi64(_mm512_cmpge_epi64_mask(k, _mm512_set1_epi64(16)), low, high);
    const __m512i i = _mm512_srlv_epi64(x, k);
    const __m512i bytes = _mm512_add_epi64(_mm512_slli_epi64(i, 5), _mm512_slli_epi64(i, 3));  // 40 i
    return _mm512_add_epi64(base, bytes);
}

// m + 2^k <= last: level k has a step from m (m - 1 a multiple of 2^k).
VEXA_INLINE __mmask8 fitsAt(const Places& places, __m512i k, __m512i m)
{
    return _mm512_cmple_epi64_mask(_mm512_add_epi64(m, _mm512_sllv_epi64(_mm512_set1_epi64(1), k)), places.last);
}

// The squared radius of level k's step for index m - 1 = x, in `lanes`.
VEXA_INLINE __m512d radiusAt(const Places& places, __mmask8 lanes, __m512i k, __m512i x)
{
    return _mm512_mask_i64gather_pd(_mm512_setzero_pd(), lanes, stepPlace(places, k, x),
                                    places.anchor + offsetof(BlaStep<DoubleArith>, r2), 1);
}

// The highest level aligned with m - 1 = x: its lowest set bit, every level
// for x = 0.
VEXA_INLINE __m512i highestAligned(const Places& places, __m512i x)
{
    const __m512i zero = _mm512_setzero_si512();
    const __m512i lowest = _mm512_and_si512(x, _mm512_sub_epi64(zero, x));
    const __m512i aligned = _mm512_sub_epi64(_mm512_set1_epi64(63), _mm512_lzcnt_epi64(lowest));
    return _mm512_min_epi64(_mm512_mask_blend_epi64(_mm512_cmpeq_epi64_mask(x, zero), aligned, places.top),
                            places.top);
}

// The longest valid step for the lanes whose level-1 step is valid, as
// takeMerged finds it: the levels' radii shrink as the levels rise, so the
// valid levels are 1 up to some K, at most the highest level aligned with m.
// K is mostly that level or one below it (a pixel's steps shorten as its z
// grows), so the radii of the four levels from there down are gathered at
// once; the rare lane whose K lies lower goes on down four levels at a time.
struct Candidates {
    __m512i k[4];
    __mmask8 has[4];
    __m512d r2[4];
};

VEXA_INLINE Candidates gatherCandidates(const Places& places, __mmask8 lanes, __m512i high, __m512i m)
{
    const __m512i x = _mm512_sub_epi64(m, _mm512_set1_epi64(1));
    Candidates c;
        for (int i = 0; i < 4; ++i) {
        c.k[i] = _mm512_sub_epi64(high, _mm512_set1_epi64(i));
        // Level 1 is known valid where these are used; below it no level is tried.
        c.has[i] = lanes & _mm512_cmpge_epi64_mask(c.k[i], _mm512_set1_epi64(2)) & fitsAt(places, c.k[i], m);
        c.r2[i] = radiusAt(places, c.has[i], c.k[i], x);
    }
    return c;
}

// The levels found for `open` lanes from the candidates; `open` keeps those
// whose K lies below them.
VEXA_INLINE __m512i pickLevel(const Candidates& c, __mmask8* open, __m512d zNorm, __m512i found)
{
    const __m512i one = _mm512_set1_epi64(1);
    __mmask8 valid[4];
        for (int i = 0; i < 4; ++i)
        valid[i] = (c.has[i] & _mm512_cmp_pd_mask(zNorm, c.r2[i], _CMP_LT_OQ)) | _mm512_cmpeq_epi64_mask(c.k[i], one);
    __m512i best = c.k[3];
        for (int i = 2; i >= 0; --i)
        best = _mm512_mask_blend_epi64(valid[i], best, c.k[i]);
    const __mmask8 resolved = *open & (valid[0] | valid[1] | valid[2] | valid[3]);
    *open &= (__mmask8)~resolved;
    return _mm512_mask_mov_epi64(found, resolved, best);
}

VEXA_INLINE __m512i lowerLevel(const Places& places, __mmask8 open, __m512i high, __m512i m, __m512d zNorm,
                               __m512i found)
{
    while (open) {
        high = _mm512_sub_epi64(high, _mm512_set1_epi64(4));
        found = pickLevel(gatherCandidates(places, open, high, m), &open, zNorm, found);
    }
    return found;
}

// Eight lanes' z, dc, m and j in registers.
struct Group {
    __m512d zr, zi, dcr, dci;
    __m512i m, j;
};

VEXA_INLINE Group loadGroup(const LaneState& s)
{
    return {_mm512_load_pd(s.zr), _mm512_load_pd(s.zi), _mm512_load_pd(s.dcr),
            _mm512_load_pd(s.dci), _mm512_load_si512(s.m), _mm512_load_si512(s.j)};
}

VEXA_INLINE void storeGroup(const Group& g, LaneState* s)
{
    _mm512_store_pd(s->zr, g.zr);
    _mm512_store_pd(s->zi, g.zi);
    _mm512_store_si512(s->m, g.m);
    _mm512_store_si512(s->j, g.j);
}

// A rebase of the lanes in `lanes` (z <- Z_m + z, m <- 0) and Brent's check
// on their new state, as advancePixel and repeats have it; returns the lanes
// whose state came back.
VEXA_INLINE __mmask8 rebaseLanes(__mmask8 lanes, LaneState* s, __m512d zr, __m512d zi)
{
    const __m512i savedM = _mm512_load_si512(s->savedM);
    const __m512d savedZr = _mm512_load_pd(s->savedZr), savedZi = _mm512_load_pd(s->savedZi);
    const __mmask8 back = lanes & _mm512_cmpeq_epi64_mask(savedM, _mm512_setzero_si512()) &
                          _mm512_cmp_pd_mask(zr, savedZr, _CMP_EQ_OQ) & _mm512_cmp_pd_mask(zi, savedZi, _CMP_EQ_OQ);
    const __mmask8 rest = lanes & ~back;
    const __m512i power = _mm512_load_si512(s->power);
    const __m512i steps = _mm512_add_epi64(_mm512_load_si512(s->steps), _mm512_set1_epi64(1));
    const __mmask8 save = rest & _mm512_cmpeq_epi64_mask(steps, power);
    _mm512_mask_store_epi64(s->steps, rest, _mm512_maskz_mov_epi64((__mmask8)~save, steps));
    _mm512_mask_store_epi64(s->savedM, save, _mm512_setzero_si512());
    _mm512_mask_store_pd(s->savedZr, save, zr);
    _mm512_mask_store_pd(s->savedZi, save, zi);
    _mm512_mask_store_epi64(s->power, save, _mm512_add_epi64(power, power));
    return back;
}

VEXA_INLINE LaneExits stepLanes(const Places& places, const PixelWalk<DoubleArith>& walk, Group* g, __mmask8 busy,
                                LaneState* s, PixelTally* tally)
{
    const double* orbit = &walk.orbit[0].re;
    const __m512d none = _mm512_setzero_pd();
    const __m512i index = _mm512_add_epi64(g->m, g->m);
    __m512d Zr = _mm512_mask_i64gather_pd(none, busy, index, orbit, 8);
    __m512d Zi = _mm512_mask_i64gather_pd(none, busy, index, orbit + 1, 8);
    const __m512d fr = _mm512_add_pd(Zr, g->zr), fi = _mm512_add_pd(Zi, g->zi);
    const __m512d fullNorm = _mm512_add_pd(_mm512_mul_pd(fr, fr), _mm512_mul_pd(fi, fi));
    __m512d zNorm = _mm512_add_pd(_mm512_mul_pd(g->zr, g->zr), _mm512_mul_pd(g->zi, g->zi));
    const __m512d orbitNorm = _mm512_add_pd(_mm512_mul_pd(Zr, Zr), _mm512_mul_pd(Zi, Zi));
    const __m512i zero = _mm512_setzero_si512(), one = _mm512_set1_epi64(1);
    const __mmask8 other = busy & (_mm512_cmp_pd_mask(fullNorm, _mm512_set1_pd(walk.nearFour), _CMP_GT_OQ) |
                                   _mm512_cmpeq_epi64_mask(g->j, _mm512_set1_epi64(walk.limit)));
    const __mmask8 rebased =
        busy & ~other &
        (_mm512_cmpeq_epi64_mask(g->m, _mm512_set1_epi64(walk.last)) | _mm512_cmp_pd_mask(fullNorm, zNorm, _CMP_LT_OQ) |
         (__mmask8)(_mm512_cmpgt_epi64_mask(g->m, zero) & _mm512_cmp_pd_mask(orbitNorm, zNorm, _CMP_LT_OQ)));
    const __m512d zr = _mm512_mask_blend_pd(rebased, g->zr, fr), zi = _mm512_mask_blend_pd(rebased, g->zi, fi);
    const __m512i m = _mm512_mask_blend_epi64(rebased, g->m, zero), j = g->j;
    __mmask8 back = 0;
    if (rebased) {
        zNorm = _mm512_mask_blend_pd(rebased, zNorm, fullNorm);
        Zr = _mm512_mask_blend_pd(rebased, Zr, none);
        Zi = _mm512_mask_blend_pd(rebased, Zi, none);
        back = rebaseLanes(rebased, s, zr, zi);
        tally->rebases += __builtin_popcount(rebased);
        tally->repeats += __builtin_popcount(back);
    }
    // The table's step from m, where m is odd: level 1's radius first, the
    // longest valid level only for the lanes that take one.
    const __m512i x = _mm512_sub_epi64(g->m, one);
    const __mmask8 tabled = walk.topLevel >= 1 ? busy : 0;
    const __mmask8 odd = tabled & _mm512_test_epi64_mask(g->m, one) & fitsAt(places, one, g->m);
    const __m512d firstR2 = radiusAt(places, odd, one, x);
    const __mmask8 merged = odd & ~other & ~rebased & _mm512_cmp_pd_mask(zNorm, firstR2, _CMP_LT_OQ);
    const __mmask8 single = busy & ~other & ~back & ~merged;
    const __m512d dcr = g->dcr, dci = g->dci;
    // (2Z + z)z + dc, as DoubleArith::step has it.
    const __m512d tr = _mm512_add_pd(_mm512_add_pd(Zr, Zr), zr);
    const __m512d ti = _mm512_add_pd(_mm512_add_pd(Zi, Zi), zi);
    __m512d nr = _mm512_add_pd(_mm512_sub_pd(_mm512_mul_pd(tr, zr), _mm512_mul_pd(ti, zi)), dcr);
    __m512d ni = _mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(tr, zi), _mm512_mul_pd(ti, zr)), dci);
    __m512i span = one;
    if (merged) {
        // a z + b dc, as takeMerged has it.
        __mmask8 open = merged;
        const __m512i high = highestAligned(places, x);
        __m512i level = pickLevel(gatherCandidates(places, merged, high, g->m), &open, zNorm, one);
        if (open)
            level = lowerLevel(places, open, high, g->m, zNorm, level);
        const __m512i place = stepPlace(places, level, x);
        const char* step = places.anchor;
        const __m512d ar = _mm512_mask_i64gather_pd(none, merged, place, step, 1);
        const __m512d ai = _mm512_mask_i64gather_pd(none, merged, place, step + 8, 1);
        const __m512d br = _mm512_mask_i64gather_pd(none, merged, place, step + 16, 1);
        const __m512d bi = _mm512_mask_i64gather_pd(none, merged, place, step + 24, 1);
        const __m512d azr = _mm512_sub_pd(_mm512_mul_pd(ar, zr), _mm512_mul_pd(ai, zi));
        const __m512d azi = _mm512_add_pd(_mm512_mul_pd(ar, zi), _mm512_mul_pd(ai, zr));
        const __m512d bdr = _mm512_sub_pd(_mm512_mul_pd(br, dcr), _mm512_mul_pd(bi, dci));
        const __m512d bdi = _mm512_add_pd(_mm512_mul_pd(br, dci), _mm512_mul_pd(bi, dcr));
        nr = _mm512_mask_blend_pd(merged, nr, _mm512_add_pd(azr, bdr));
        ni = _mm512_mask_blend_pd(merged, ni, _mm512_add_pd(azi, bdi));
        span = _mm512_mask_sllv_epi64(one, merged, one, level);
    }
    const __mmask8 moved = single | merged;
    const __m512i nj = _mm512_add_epi64(j, span);
    g->zr = _mm512_mask_blend_pd(moved, g->zr, nr);
    g->zi = _mm512_mask_blend_pd(moved, g->zi, ni);
    g->m = _mm512_mask_add_epi64(g->m, moved, m, span);
    g->j = _mm512_mask_blend_epi64(moved, j, nj);
    tally->perturbed += __builtin_popcount(single);
    tally->merged += __builtin_popcount(merged);
    // A step past the limit skipped only iterations inside the circle.
    const __mmask8 inside = back | (merged & _mm512_cmpgt_epi64_mask(nj, _mm512_set1_epi64(walk.limit)));
    return {other, inside};
}

// Eight neighbouring pixels start together and the next eight only when
// all are done: neighbours mostly take the same steps, so the lanes' gathers
// mostly meet the same lines of the orbit and the table. Lanes refilled one
// by one drift apart and took a third longer on Flake.
VEXA_TARGET void runLanes(LaneRow* r, PixelTally* tally)
{
    const LevelPlaces levels = levelPlaces(r->walk);
    const Places places = loadPlaces(levels, r->walk.last);
    for (;;) {
        if (!r->busy)
            for (int lane = 0; lane < Lanes; ++lane)
                fillLane(r, lane);
        if (!r->busy)
            return;
        Group g = loadGroup(r->state);
        LaneExits exits;
        do
            exits = stepLanes(places, r->walk, &g, (__mmask8)r->busy, &r->state, tally);
        while (!(exits.other | exits.inside));
        storeGroup(g, &r->state);
        for (unsigned inside = exits.inside; inside; inside &= inside - 1) {
            const int lane = __builtin_ctz(inside);
            finishInside(r->walk, tally, &r->counts[r->pixels[lane].column]);
            retireLane(r, lane);
        }
        for (unsigned other = exits.other; other; other &= other - 1)
            stepLaneAlone(r, __builtin_ctz(other), tally);
    }
}

}  // namespace

void computeLanesAvx512(const DeepEngine& engine, int row, int32_t* counts)
{
    LaneRow r;
    r.engine = &engine;
    r.walk = walkOf<DoubleArith>(engine);
    r.row = row;
    r.next = 0;
    r.counts = counts;
    r.busy = 0;
    PixelTally tally;
    runLanes(&r, &tally);
    addTally(engine, tally);
}

DeepLanes deepLanesOffered()
{
    // The lanes also count leading zeros, with AVX-512CD.
    const bool offered = (processorFeatures() & FeatureAvx512) && __builtin_cpu_supports("avx512cd");
    return offered ? DeepLanesAvx512 : DeepLanesSingle;
}

#else

void computeLanesAvx512(const DeepEngine&, int, int32_t*)
{
}

DeepLanes deepLanesOffered()
{
    return DeepLanesSingle;
}

#endif
