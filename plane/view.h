// A view of the plane, exactly: the centre and the step between pixels as
// rationals, with the image's size. Row 0 of an image is its top, where the
// imaginary parts are largest, as location files mean them: pixel (k, r) is
//   c = re + (k - floor(W/2))*step + i*(im + (H - 1 - r - floor(H/2))*step).
#pragma once

#include <gmp.h>

#include <string>

struct ExactView {
    mpq_t re, im;  // the centre
    mpq_t step;    // 2*radius/H
    int width, height;
};

void initExactView(ExactView* view);
void clearExactView(ExactView* view);

// The view of a centre and a scale given as decimal text: the radius (half
// the image's height), or with `scaleIsZoom` the zoom, radius = 2/zoom.
// False where a text is not a decimal number or the scale is not above 0.
bool setExactView(ExactView* view, const std::string& re, const std::string& im, const std::string& scale,
                  bool scaleIsZoom, int width, int height);

// The explorer's view of the same pixels: its corner and step, each rounded
// once to double in this order: step, then xMin = re - floor(W/2)*step and
// yMin = im - floor(H/2)*step with that step. Row r of the image is then row
// H - 1 - r of the explorer's window. False where one of them is no finite
// double (a view wider than doubles reach).
struct DoubleView {
    double xMin, yMin, step;
};
bool roundToDoubles(const ExactView& view, DoubleView* out);

// The nearest double to `value`, subnormals and infinities as IEEE rounds
// them.
double nearestDouble(const mpq_t value);
