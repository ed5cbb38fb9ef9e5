// vexa_render's picture against the explorer's, through the real GL: the
// start view at 500 x 500, limit 40, in the SSE mode, rendered into a PNG
// and read back with libpng, is the explorer's start frame read back from
// the window, turned upside down, pixel for pixel.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "gl_support.h"
#include "image/image.h"
#include "palette/palette.h"
#include "plane/view.h"
#include "render/render.h"
#include "render_files.h"
#include "request/request.h"
#include "state/app_state.h"
#include "still/still.h"

namespace {

// Renders `args` into `path` as vexa_render does; "" or the fault.
std::string renderPng(std::vector<const char*> argv, const std::string& path)
{
    CommandLine line;
    RenderRequest request;
    std::string error;
    argv.insert(argv.begin(), "vexa_render");
    if (!parseArguments((int)argv.size(), argv.data(), &line, &error) ||
        !buildRequest(line, Location(), &request, &error))
        return error;
    ExactView view;
    initExactView(&view);
    setExactView(&view, request.re, request.im, request.scale, request.scaleIsZoom, request.width, request.height);
    DoubleEngine engine;
    const bool ready = prepareDoubleEngine(request, view, &engine, &error);
    clearExactView(&view);
    if (!ready)
        return error;
    uint8_t palette[3 * PaletteEntries];
    fillPaletteTable(palette, PaletteEntries, PaletteFirstRed, PaletteFirstGreen, PaletteFirstBlue);
    FILE* file = fopen(path.c_str(), "wb");
    ImageWriter writer;
    StreamStats stats;
    const bool written =
        file && startImage(&writer, file, OutputPng, request.width, request.height, locationText(request), palette) &&
        streamRows(doubleRowSource(&engine), request.width, request.height, 2, 8, false, &writer, &stats) ==
            StreamDone &&
        finishImage(&writer);
    releaseImage(&writer);
    if (file)
        fclose(file);
    return written ? "" : "not written: " + writer.fault;
}

}  // namespace

TEST(GlRender, StartViewIsTheExplorersStartFrameUpsideDown)
{
    if (!sseModeAvailable())
        GTEST_SKIP() << "this processor runs no SSE mode";
    resetAppForGl(500, 500, ModeSse);
    app.cpuCount = 2;
    renderFrame(40, ModeSse);
    const std::vector<Rgb> frame = readPixelsTopDown(500, 500);
    const std::string path = testing::TempDir() + "vexa-start.png";
    ASSERT_EQ(renderPng({"--size", "500x500", "--limit", "40", "--mode", "sse", "-o", "x.png"}, path), "");
    const PngImage image = readPngImage(path);
    remove(path.c_str());
    ASSERT_EQ(image.fault, "");
    ASSERT_EQ(image.width, 500);
    ASSERT_EQ(image.height, 500);
    int differing = 0;
    for (int r = 0; r < 500; ++r)
        for (int k = 0; k < 500; ++k)
            if (!(image.pixels[(size_t)r * 500 + k] == frame[(size_t)(499 - r) * 500 + k]) && differing++ < 5)
                ADD_FAILURE() << "image row " << r << ", column " << k << " is not the frame's row " << 499 - r;
    EXPECT_EQ(differing, 0);
}
