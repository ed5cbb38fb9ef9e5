// Whether a view is within what a mode's arithmetic can place: its points
// made exactly as the mode's kernels make them, every neighbour apart.
#include "compute/kernel_forms.h"

namespace {

// Each value above the one before: equal neighbours (or infinities, or NaN)
// would give two pixels the same point.
template <class S>
bool rising(const S* values, int64_t count)
{
    for (int64_t i = 1; i < count; ++i)
        if (!(values[i] > values[i - 1]))
            return false;
    return true;
}

bool rowsApart(bool inFloat)
{
    for (int row = 1; row < app.height; ++row) {
        const bool apart = inFloat ? fourLaneImaginary(row) > fourLaneImaginary(row - 1)
                                   : (double)row * app.stepY + app.yMin > (double)(row - 1) * app.stepY + app.yMin;
        if (!apart)
            return false;
    }
    return true;
}

}  // namespace

bool viewPointsApart(int mode)
{
    if (mode == ModeSse) {
        const int64_t groups = fourLaneGroups();
        const float* x = fourLaneRowReals(groups);
        return x && rising(x, app.width) && rowsApart(true);
    }
    // The x87 mode adds the steps in at least double precision and takes
    // each row's imaginary part in double, so doubles decide for it too.
    const double* x = doubleRowReals(app.width);
    return x && rising(x, app.width) && rowsApart(false);
}
