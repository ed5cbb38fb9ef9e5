// libFuzzer target: any bytes as a location file, and what vexa_render makes
// of a location it accepts: the request, the exact view and the explorer's
// doubles. Refusals are fine; crashes, leaks, hangs and undefined behaviour
// are not.
#include <cstddef>
#include <cstdint>
#include <string>

#include "plane/view.h"
#include "request/request.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text((const char*)data, size);
    Location location;
    std::string error;
    if (!parseLocationText(text, "fuzz.kfr", &location, &error))
        return 0;
    const char* argv[] = {"vexa_render", "-o", "fuzz.png"};
    CommandLine line;
    RenderRequest request;
    if (!parseArguments(3, argv, &line, &error) || !buildRequest(line, location, &request, &error))
        return 0;
    locationText(request);
    ExactView view;
    initExactView(&view);
    if (setExactView(&view, request.re, request.im, request.scale, request.scaleIsZoom, request.width,
                     request.height)) {
        DoubleView corner;
        roundToDoubles(view, &corner);
    }
    clearExactView(&view);
    return 0;
}
