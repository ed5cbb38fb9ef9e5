// The double engine: the explorer's own kernels, each mode's widest form on
// this processor, writing into the stream's rows instead of the window's.
#include <cmath>

#include "still/still.h"

namespace {

void computeDoubleRow(const void* raw, int row, int32_t* counts)
{
    // The raw pointer is the DoubleEngine that doubleRowSource paired with this function.
    const DoubleEngine* engine = (const DoubleEngine*)raw;
    // A library may have changed the thread's rounding; the counts rest on it.
    platformSetDefaultFloatMode();
    // The kernel writes into `counts` rather than the window's buffer while the target is set. The
    // target is reset afterwards, so the thread keeps no pointer into the ring.
    setThreadRowTarget(counts, app.width);
    // Image rows count from the top, the explorer's rows from the bottom: with height 1080, image
    // row 0 is explorer row 1079.
    engine->kernel(engine->height - 1 - row, engine->limit);
    setThreadRowTarget(nullptr, 0);
}

std::string shortNumber(double value)
{
    char text[32];
    // Two significant digits suffice for a hint: 1.234e-15 prints as "1.2e-15".
    snprintf(text, sizeof text, "%.2g", value);
    return text;
}

}  // namespace

double resolvedRadius(int mode, double magnitude, int height)
{
    // SSE counts with a 24-bit mantissa; every other mode is treated as 53-bit.
    const int mantissaBits = mode == ModeSse ? 24 : 53;
    // `unit` is one unit in the last place at `magnitude`. For magnitude 1.5 in mode c, ilogb is 0
    // and unit is 2^-52, about 2.2e-16. At 1080 rows the radius is unit*540, about 1.2e-13. A zero
    // magnitude becomes 1e-300 so ilogb gets a positive value.
    const double unit = std::ldexp(1.0, std::ilogb(magnitude > 0 ? magnitude : 1e-300) - (mantissaBits - 1));
    return unit * height / 2;
}

bool prepareDoubleEngine(const RenderRequest& request, const ExactView& view, DoubleEngine* engine,
                         std::string* error, bool* tooDeep)
{
    DoubleView corner;
    if (!roundToDoubles(view, &corner)) {
        *error = "the view is wider than double precision reaches: give a radius below 1e300";
        return false;
    }
    // AppState is filled as the explorer's window would hold it. The far edges are the corner plus
    // width or height steps.
    app.xMin = corner.xMin;
    app.yMin = corner.yMin;
    app.stepX = app.stepY = corner.step;
    app.width = request.width;
    app.height = request.height;
    app.xMax = corner.xMin + request.width * corner.step;
    app.yMax = corner.yMin + request.height * corner.step;
    app.bailout = StartBailout;
    // viewPointsApart reads the AppState just set, so it must follow the assignments above.
    if (!viewPointsApart(request.mode)) {
        // The largest absolute coordinate of the four edges sets the spacing of representable
        // points, and so the depth limit.
        const double magnitude = std::fmax(std::fmax(std::fabs(app.xMin), std::fabs(app.xMax)),
                                           std::fmax(std::fabs(app.yMin), std::fabs(app.yMax)));
        const double radius = resolvedRadius(request.mode, magnitude, request.height);
        *error = std::string("the view is deeper than mode ") + modeName(request.mode) +
                 " resolves: neighbouring pixels would fall on the same point. Around this centre, at " +
                 std::to_string(request.height) + " rows, it resolves a radius down to about " +
                 shortNumber(radius) + " (zoom " + shortNumber(2 / radius) + ")";
        if (tooDeep)
            *tooDeep = true;
        return false;
    }
    // The engine fields are filled before the null check; a null kernel means the mode has no form
    // on this processor.
    engine->kernel = kernelForMode(request.mode);
    engine->height = request.height;
    engine->limit = request.limit;
    if (!engine->kernel) {
        *error = std::string("mode ") + modeName(request.mode) + " does not run on this processor, which has no SSE";
        return false;
    }
    return true;
}

RowSource doubleRowSource(const DoubleEngine* engine)
{
    // The engine is passed by pointer, so it must outlive the stream; main keeps it static.
    return {computeDoubleRow, engine};
}
