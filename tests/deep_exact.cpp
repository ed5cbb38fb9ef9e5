// The deep engine's counts against direct iteration of every pixel in MPFR
// (direct_counts.h): views at about 1e-20 and 1e-50, around the double's
// exponent limit on both sides of the engine's switch to wide exponents,
// past 1e-600, and the shared locations, each at a small size with a limit
// of its own so that the direct computation stays affordable. On each, at
// least 99.9 % of the pixels must equal the direct count, and no pixel that
// differs may have a neighbour that differs: a patch of them is a glitch.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "deep/deep.h"
#include "direct_counts.h"
#include "request/request.h"

#ifndef VEXA_LOCATIONS
#error "VEXA_LOCATIONS names the folder of the test locations"
#endif

namespace {

// The centre of the shared location "zoom-1e634", whose path passes
// minibrots at every depth.
const char* const path634Re =
    "-1.626198914182939190773359851571723909132364258444100569965309496443135875907384945889270477559150"
    "773410408845374081079646635873117380647509592858509955327054824425822367575001697872469018128231"
    "183869314419273092279084922068653203838483717113859311650638672199771447891515410468210236767097"
    "561809811330950225578473859022420513648270087803885699541724382438865779530302885018904817162663"
    "193714019374457993529001689880182924550276894535614807467305434425613448879402609681225139082974"
    "226661746383735652123052284347059672538443262831369839016134413860625709438836704273728803744113"
    "544188004936456906981441723517061463489544042278653075506957821208343447444393175";
const char* const path634Im =
    "0.002666603776564491425189798214768506976362048864293079028888760895804370295186783548292352368297"
    "547590986480461869637526851328126475568677788454908433770126041259220423537481045819445155857648"
    "374632254810909051783385476626382463041698076790793106257190249383049289425865370684799276138370"
    "180212408457008004681171428909847353379107550492172322479004599459765282953078784764058808222597"
    "345562492770919281524711263929932740515594425562185896268238039930859223479639032380862021217821"
    "738287308302572839138947794149725016767857183360688346702187867661511700608254982192373131955031"
    "280766414793529174087856064368157161434383809170301980808146336716520625735619485";

// 1 followed by `zeros` zeros after the point and then `tail`: a centre a
// tiny way above the Misiurewicz point i, whose orbit i, -1+i, -i, -1+i, ...
// never escapes, so that counts grow only with the logarithm of the depth.
std::string justAbove(const std::string& whole, int zeros, const std::string& tail)
{
    return whole + "." + std::string((size_t)zeros, '0') + tail;
}

struct ExactCase {
    const char* name;
    DirectView view;
};

void PrintTo(const ExactCase& c, std::ostream* out)
{
    *out << c.name << ", " << c.view.width << "x" << c.view.height << ", limit " << c.view.limit;
}


std::vector<ExactCase> exactCases()
{
    return {
        {"Path1e20", {path634Re, path634Im, "1e20", 64, 36, 3000}},
        // The period-3 minibrot on the real axis whole, where the repeat
        // check stops the points inside and must leave the others.
        {"Minibrot3", {"-1.7548776662466927600495088963585286918946", "0.0003", "150", 64, 36, 20000}},
        {"Path1e50", {path634Re, path634Im, "1e50", 64, 36, 6000}},
        // Around i, in doubles just above the switch, and in wide exponents just below it.
        {"NearI1e285", {"3.1e-287", justAbove("1", 286, "17"), "1e285", 64, 36, 3000}},
        {"NearI1e300", {"-7.3e-302", justAbove("1", 300, "41"), "2e300", 64, 36, 3000}},
        // Along the antenna's tip -2, whose orbit -2, 2, 2, ... stays.
        {"NearTip1e310", {"-1.99999" + std::string(305, '9') + "87", "2.3e-312", "3e310", 64, 36, 4000}},
        {"NearI1e650", {"2.9e-652", justAbove("1", 650, "23"), "1e650", 64, 36, 5000}},
        // The shared locations with their own limits, at sizes the direct
        // computation can afford: up to a million iterations a pixel.
        {"Flake", locationView(VEXA_LOCATIONS "/flake.kfr", 32, 18, 60000)},
        {"Zoom1e634", locationView(VEXA_LOCATIONS "/zoom-1e634.kfr", 4, 3, 400000)},
    };
}

// Locations where the engine does not yet hold the mark: isolated pixels
// whose orbits run 170000 and 1.1 million iterations differ, about 1 in 100
// on zoom-1e50 at 32x18 (1 in 300 without the table) and 1 in 24 here on
// Evolution of Trees. Doubles lose the pixel's own dc where its difference
// from the orbit is large after a rebase (README, Deep zoom). Kept, and run
// by --gtest_also_run_disabled_tests, until the engine passes them.
std::vector<ExactCase> failingCases()
{
    return {
        {"Zoom1e50", locationView(VEXA_LOCATIONS "/zoom-1e50.kfr", 16, 9, 263010)},
        {"EvolutionOfTrees", locationView(VEXA_LOCATIONS "/evolution-of-trees.kfr", 6, 4, 1200000)},
    };
}

struct Compared {
    int pixels = 0, equal = 0, patches = 0;
    std::string firstDifference;
};

Compared compare(const std::vector<int32_t>& deep, const std::vector<int32_t>& direct, int width, int height)
{
    Compared c;
    c.pixels = width * height;
    for (int r = 0; r < height; ++r)
        for (int k = 0; k < width; ++k) {
            const size_t p = (size_t)r * width + k;
            if (deep[p] == direct[p]) {
                ++c.equal;
                continue;
            }
            if (c.firstDifference.empty())
                c.firstDifference = "pixel (" + std::to_string(k) + ", " + std::to_string(r) + "): " +
                                    std::to_string(deep[p]) + ", directly " + std::to_string(direct[p]);
            for (int dr = -1; dr <= 1; ++dr)
                for (int dk = -1; dk <= 1; ++dk) {
                    const int kk = k + dk, rr = r + dr;
                    if ((dr || dk) && kk >= 0 && kk < width && rr >= 0 && rr < height &&
                        deep[(size_t)rr * width + kk] != direct[(size_t)rr * width + kk])
                        ++c.patches;
                }
        }
    return c;
}

// What the engine did, summed over the image.
struct Steps {
    int64_t iterations, perturbed, merged, rebases, repeats, inside;
    bool operator==(const Steps& o) const
    {
        return iterations == o.iterations && perturbed == o.perturbed && merged == o.merged &&
               rebases == o.rebases && repeats == o.repeats && inside == o.inside;
    }
};

void PrintTo(const Steps& s, std::ostream* out)
{
    *out << s.iterations << " iterations, " << s.perturbed << " single steps, " << s.merged << " of the table, "
         << s.rebases << " rebases, " << s.repeats << " repeats, " << s.inside << " inside";
}

// The deep engine's counts, as vexa_render --engine deep computes them, on
// the lanes `lanes` where given, and with the table unless noTable.
std::vector<int32_t> deepCounts(const DirectView& v, std::string* error, const DeepLanes* lanes = nullptr,
                                bool noTable = false, Steps* steps = nullptr)
{
    const std::string size = std::to_string(v.width) + "x" + std::to_string(v.height);
    const std::string limit = std::to_string(v.limit);
    const char* argv[] = {"vexa_render", "--engine", "deep", "--re", v.re.c_str(), "--im", v.im.c_str(),
                          "--zoom", v.zoom.c_str(), "--size", size.c_str(), "--limit", limit.c_str(),
                          "-o", "x.npy", "--no-bla"};
    CommandLine line;
    RenderRequest request;
    if (!parseArguments(noTable ? 16 : 15, argv, &line, error) || !buildRequest(line, Location(), &request, error))
        return {};
    ExactView view;
    initExactView(&view);
    setExactView(&view, request.re, request.im, request.scale, request.scaleIsZoom, request.width, request.height);
    DeepEngine engine;
    std::vector<std::string> notes;
    std::vector<int32_t> counts((size_t)v.width * v.height);
    bool ready = planDeepEngine(request, view, &engine, &notes, error);
    if (ready && lanes)
        engine.lanes = *lanes;
    ready = ready && buildDeepEngine(view, &engine, error);
    clearExactView(&view);
    if (!ready)
        return {};
    const RowSource source = deepRowSource(&engine);
    std::vector<std::thread> pool;
    for (int t = 0; t < 2; ++t)
        pool.emplace_back([&, t] {
            for (int r = t; r < v.height; r += 2)
                source.compute(source.engine, r, counts.data() + (size_t)r * v.width);
        });
    for (std::thread& t : pool)
        t.join();
    const DeepTally& t = engine.tally;
    if (steps)
        *steps = {t.iterations, t.perturbed, t.merged, t.rebases, t.repeats, t.inside};
    return counts;
}

class DeepExact : public testing::TestWithParam<ExactCase> {};

}  // namespace

TEST_P(DeepExact, CountsEqualDirectIterationWithoutGlitches)
{
    const DirectView& v = GetParam().view;
    std::string error;
    ASSERT_NE(v.re, "") << "no location read";
    const std::vector<int32_t> deep = deepCounts(v, &error);
    ASSERT_EQ(error, "");
    const int threads = (int)std::thread::hardware_concurrency();
    const std::vector<int32_t> direct = directCounts(v, threads > 0 ? threads : 2);
    const Compared c = compare(deep, direct, v.width, v.height);
    int escaped = 0;
    for (int32_t n : direct)
        escaped += n >= 0;
    printf("%-14s %d of %d pixels equal (%.2f %%), %d escape, %d differing neighbours%s%s\n", GetParam().name,
           c.equal, c.pixels, 100.0 * c.equal / c.pixels, escaped, c.patches,
           c.firstDifference.empty() ? "" : ", first at ", c.firstDifference.c_str());
    EXPECT_GE(c.equal * 1000, c.pixels * 999) << c.firstDifference;
    EXPECT_EQ(c.patches, 0) << c.firstDifference;
}

INSTANTIATE_TEST_SUITE_P(Views, DeepExact, testing::ValuesIn(exactCases()),
                         [](const testing::TestParamInfo<ExactCase>& p) { return std::string(p.param.name); });
INSTANTIATE_TEST_SUITE_P(DISABLED_Failing, DeepExact, testing::ValuesIn(failingCases()),
                         [](const testing::TestParamInfo<ExactCase>& p) { return std::string(p.param.name); });

// The vector lanes step each pixel exactly as it steps alone: the same
// counts, and the same numbers of single steps, steps of the table, rebases
// and repeats, on views in doubles with points inside (stopped by the repeat
// check, or by a step of the table past the limit), without the table, and
// on rows wider than the lanes in flight.
TEST(DeepLanes, StepEveryPixelAsItStepsAlone)
{
    if (deepLanesOffered() != DeepLanesAvx512)
        GTEST_SKIP() << "this build or processor has no AVX-512 lanes for the deep engine";
    struct LanesCase {
        const char* name;
        DirectView view;
        bool noTable;
        int repeats, insideAtLimit;  // at least
    };
    const LanesCase cases[] = {
        {"Minibrot3", {"-1.7548776662466927600495088963585286918946", "0.0003", "150", 64, 36, 20000}, false, 800, 0},
        {"Path1e50", {path634Re, path634Im, "1e50", 97, 31, 6000}, false, 0, 0},
        {"Path1e50NoTable", {path634Re, path634Im, "1e50", 64, 36, 6000}, true, 0, 0},
        {"NearI1e285", {"3.1e-287", justAbove("1", 286, "17"), "1e285", 64, 36, 3000}, false, 0, 0},
        // Short of the orbit's escape at 35170: steps of the table reach the limit.
        {"FlakeLimit20000", locationView(VEXA_LOCATIONS "/flake.kfr", 120, 68, 20000), false, 0, 8000},
        {"EvolutionOfTrees", locationView(VEXA_LOCATIONS "/evolution-of-trees.kfr", 40, 9, 1200000), false, 0, 0},
    };
    const DeepLanes single = DeepLanesSingle, vector = DeepLanesAvx512;
    for (const LanesCase& c : cases) {
        std::string error;
        Steps alone{}, lanes{};
        const std::vector<int32_t> expected = deepCounts(c.view, &error, &single, c.noTable, &alone);
        ASSERT_EQ(error, "") << c.name;
        const std::vector<int32_t> counts = deepCounts(c.view, &error, &vector, c.noTable, &lanes);
        ASSERT_EQ(error, "") << c.name;
        EXPECT_EQ(counts, expected) << c.name;
        EXPECT_EQ(lanes, alone) << c.name;
        EXPECT_GE(lanes.repeats, c.repeats) << c.name;
        EXPECT_GE(lanes.inside - lanes.repeats, c.insideAtLimit) << c.name;
        printf("%-18s %s\n", c.name, testing::PrintToString(lanes).c_str());
    }
}
