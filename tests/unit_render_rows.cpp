// vexa_render's rows: each mode's counts on views of their own against the
// independent arithmetic of reference.h, the stream's order on any number
// of threads and rows in flight, read back from the .npy it writes, and the
// depth each mode refuses.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "image/image.h"
#include "plane/view.h"
#include "reference.h"
#include "render_files.h"
#include "request/request.h"
#include "still/still.h"

namespace {

struct Prepared {
    RenderRequest request;
    DoubleEngine engine;
    std::string error;
};

// The request of `args` and its engine, as vexa_render prepares them.
Prepared prepare(std::vector<std::string> args)
{
    Prepared p;
    std::vector<const char*> argv = {"vexa_render", "-o", "x.npy"};
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    CommandLine line;
    if (!parseArguments((int)argv.size(), argv.data(), &line, &p.error) ||
        !buildRequest(line, Location(), &p.request, &p.error))
        return p;
    ExactView view;
    initExactView(&view);
    setExactView(&view, p.request.re, p.request.im, p.request.scale, p.request.scaleIsZoom, p.request.width,
                 p.request.height);
    prepareDoubleEngine(p.request, view, &p.engine, &p.error);
    clearExactView(&view);
    return p;
}

// Image row r is the explorer's row H - 1 - r, laid out as the mode lays it out.
ReferenceRow expectedRow(const Prepared& p, int r)
{
    const int w = p.request.width, row = p.request.height - 1 - r, limit = p.request.limit;
    ReferenceRow out = p.request.mode == ModeSse ? referenceRowFourLanes(app.xMin, app.yMin, app.stepX, w, row, limit)
                       : p.request.mode == ModeFpuAsm ? referenceRowExtended(app.xMin, app.yMin, app.stepX, w, row, limit)
                                                      : referenceRowDouble(app.xMin, app.yMin, app.stepX, w, row, limit);
    out.resize(w);
    return out;
}

std::string firstDifference(const std::vector<int32_t>& got, const ReferenceRow& want)
{
    for (size_t k = 0; k < want.size(); ++k)
        if (got[k] != want[k])
            return "column " + std::to_string(k) + ": " + std::to_string(got[k]) + ", not " + std::to_string(want[k]);
    return "";
}

}  // namespace

TEST(RenderRows, EachModeGivesTheReferenceCountsOnViewsOfItsOwn)
{
    struct Case {
        std::vector<std::string> args;
    };
    const Case cases[] = {
        // The seahorse valley close up, where every point escapes late.
        {{"--re", "-0.74364478", "--im", "0.13182525", "--radius", "3e-6", "--size", "61x37", "--limit", "4000"}},
        // Across a bulb's edge, odd sizes so that groups of four end mid-row.
        {{"--re", "-0.1528", "--im", "1.0397", "--radius", "0.0125", "--size", "43x29", "--limit", "700"}},
        {{"--re", "0.28", "--im", "-0.0104", "--zoom", "90", "--size", "30x3", "--limit", "2500"}},
    };
    for (const Case& c : cases)
        for (const char* mode : {"c", "x87", "sse"}) {
            std::vector<std::string> args = c.args;
            args.insert(args.end(), {"--mode", mode});
            const Prepared p = prepare(args);
            ASSERT_EQ(p.error, "") << mode;
            const RowSource source = doubleRowSource(&p.engine);
            std::vector<int32_t> counts(p.request.width);
            for (int r = 0; r < p.request.height; ++r) {
                source.compute(source.engine, r, counts.data());
                EXPECT_EQ(firstDifference(counts, expectedRow(p, r)), "")
                    << "mode " << mode << ", " << args[1] << ", row " << r;
            }
        }
}

TEST(RenderRows, StreamWritesEveryRowInOrderWhateverTheThreadsAndRing)
{
    // The start view, where rows through the set cost a hundred times the
    // others, so that rows finish far out of order.
    const Prepared p = prepare({"--size", "57x41", "--limit", "3000"});
    ASSERT_EQ(p.error, "");
    const std::string path = testing::TempDir() + "vexa-stream.npy";
    for (int threads : {1, 3, 8})
        for (int ring : {1, 2, 5, 41}) {
            FILE* file = fopen(path.c_str(), "wb");
            ASSERT_TRUE(file);
            ImageWriter writer;
            StreamStats stats;
            ASSERT_TRUE(startImage(&writer, file, OutputNpy, 57, 41, "", nullptr));
            EXPECT_EQ(streamRows(doubleRowSource(&p.engine), 57, 41, threads, ring, false, &writer, &stats),
                      StreamDone);
            EXPECT_TRUE(finishImage(&writer));
            releaseImage(&writer);
            fclose(file);
            EXPECT_EQ(stats.threads, threads);
            const NpyCounts read = readNpyCounts(path);
            ASSERT_EQ(read.fault, "");
            ASSERT_EQ(read.width, 57);
            ASSERT_EQ(read.height, 41);
            for (int r = 0; r < 41; ++r) {
                const std::vector<int32_t> counts(read.counts.begin() + 57 * r, read.counts.begin() + 57 * r + 57);
                EXPECT_EQ(firstDifference(counts, expectedRow(p, r)), "")
                    << threads << " threads, " << ring << " rows in flight, row " << r;
            }
        }
    remove(path.c_str());
}

TEST(RenderRows, ViewsDeeperThanTheModeResolvesAreRefusedNamingTheDepth)
{
    // Around 0.3 doubles lie 5.6e-17 apart and floats 3e-8: at 1000 rows a
    // radius of 1e-11 is 2e-14 a pixel, 1e-14 is 2e-17.
    EXPECT_EQ(prepare({"--re", "0.3", "--radius", "1e-11", "--size", "1000x1000"}).error, "");
    EXPECT_EQ(prepare({"--re", "0.3", "--radius", "1e-11", "--size", "1000x1000", "--mode", "x87"}).error, "");
    EXPECT_EQ(prepare({"--re", "0.3", "--radius", "1e-14", "--size", "1000x1000"}).error,
              "the view is deeper than mode c resolves: neighbouring pixels would fall on the same point. "
              "Around this centre, at 1000 rows, it resolves a radius down to about 2.8e-14 (zoom 7.2e+13)");
    EXPECT_NE(prepare({"--re", "0.3", "--radius", "1e-14", "--size", "1000x1000", "--mode", "x87"}).error, "");
    EXPECT_EQ(prepare({"--re", "0.3", "--radius", "1e-3", "--size", "1000x1000", "--mode", "sse"}).error, "");
    EXPECT_EQ(prepare({"--re", "0.3", "--radius", "1e-6", "--size", "1000x1000", "--mode", "sse"}).error,
              "the view is deeper than mode sse resolves: neighbouring pixels would fall on the same point. "
              "Around this centre, at 1000 rows, it resolves a radius down to about 1.5e-05 (zoom 1.3e+05)");
    // Rows alone can collapse too: a wide short image far out on the
    // imaginary axis.
    EXPECT_NE(prepare({"--im", "1e6", "--radius", "1e-12", "--size", "2x1000"}).error, "");
}
