// The deep engine's rows: each pixel stepped on its own (deep/pixel_step.h),
// or eight at once in AVX-512 lanes where the processor has them.
#include "deep/pixel_step.h"
#include "platform/platform.h"

namespace {

template <class A>
void computeRow(const DeepEngine& engine, int row, int32_t* counts)
{
    const PixelWalk<A> walk = walkOf<A>(engine);
    PixelTally tally;
    for (int k = 0; k < engine.width; ++k) {
        DeepPixel<A> p;
        startPixel(&p, offsetOf<A>(engine, k, row), k);
        while (!advancePixel(walk, &p, &tally, &counts[k])) {
        }
    }
    addTally(engine, tally);
}

void computeDeepRow(const void* raw, int row, int32_t* counts)
{
    const DeepEngine& engine = *(const DeepEngine*)raw;
    // A library may have changed the thread's rounding; the counts rest on it.
    platformSetDefaultFloatMode();
    if (engine.wide)
        computeRow<WideArith>(engine, row, counts);
    else if (engine.lanes == DeepLanesAvx512)
        computeLanesAvx512(engine, row, counts);
    else
        computeRow<DoubleArith>(engine, row, counts);
}

}  // namespace

RowSource deepRowSource(const DeepEngine* engine)
{
    return {computeDeepRow, engine};
}
