// vexa_render's request, without rendering: options, location files (CRLF
// and LF), every refusal as the one line it prints, exact decimal reading
// and the explorer's doubles rounded once from it, the palette's turn, the
// progress line and the NumPy header.
#include <gmp.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "image/image.h"
#include "palette/palette.h"
#include "plane/decimal.h"
#include "plane/view.h"
#include "request/request.h"
#include "still/still.h"

namespace {

// Parses `args` (after the program's name) and builds the request with the
// location text `file`, as main does; "" or the error line.
std::string requestOf(std::vector<const char*> args, RenderRequest* request, const std::string& file = "")
{
    // Puts the program's name in front so the vector has the shape of main's argv, with the
    // options starting at index 1.
    args.insert(args.begin(), "vexa_render");
    CommandLine line;
    Location location;
    std::string error;
    // A command line that fails to parse returns its line before any location text is read.
    if (!parseArguments((int)args.size(), args.data(), &line, &error))
        return error;
    if (!file.empty() && !parseLocationText(file, "f.kfr", &location, &error))
        return error;
    // buildRequest lays the command line over the location, so a success gives "" and a failure
    // gives the refusal line.
    return buildRequest(line, location, request, &error) ? "" : error;
}

// Only the text matters here; the request it builds is thrown away.
std::string refusalOf(std::vector<const char*> args, const std::string& file = "")
{
    RenderRequest request;
    return requestOf(std::move(args), &request, file);
}

}  // namespace

TEST(RenderRequest, DefaultsAreTheExplorersStartViewInFullHd)
{
    RenderRequest r;
    ASSERT_EQ(requestOf({"-o", "a.png"}, &r), "");
    // The view is kept as the decimal text it was given, not as doubles; scale 1.5 is a radius
    // because scaleIsZoom is false.
    EXPECT_EQ(r.re, "-0.5");
    EXPECT_EQ(r.im, "0");
    EXPECT_EQ(r.scale, "1.5");
    EXPECT_FALSE(r.scaleIsZoom);
    EXPECT_EQ(r.width, 1920);
    EXPECT_EQ(r.height, 1080);
    EXPECT_EQ(r.limit, 1000);
    EXPECT_EQ(r.mode, ModeFpuC);
    EXPECT_EQ(r.threads, 0);
    EXPECT_EQ(r.kind, OutputPng);
}

TEST(RenderRequest, CommandLineOverridesTheLocationFileKeyByKey)
{
    // CRLF lines, a blank line, blanks around values, keys vexa does not read.
    const std::string kfr = "Re: -0.75\r\nIm:  0.1 \r\n\r\nZoom: 1E3\r\nIterations: 5000\r\nColorMethod: 7\r\n"
                            "Smooth: 1\r\nColorMethod: 8";
    RenderRequest r;
    // Both "--im=-0.25" and "--limit 77" forms are accepted, "64X36" takes a capital X, and
    // "c.NPY" is matched without regard to case, giving OutputNpy.
    ASSERT_EQ(requestOf({"--im=-0.25", "--limit", "77", "--mode", "x87", "--size", "64X36", "--threads", "3",
                         "--rotate", "-1", "-o", "c.NPY", "--verbose", "--stats", "--quiet"},
                        &r, kfr),
              "");
    // Re comes from the file because the command line gives none; its blank and CR are stripped
    // from the value.
    EXPECT_EQ(r.re, "-0.75");
    EXPECT_EQ(r.im, "-0.25");
    // The file's zoom is kept as the text "1E3", marked as a zoom and not turned into a radius.
    EXPECT_EQ(r.scale, "1E3");
    EXPECT_TRUE(r.scaleIsZoom);
    EXPECT_EQ(r.limit, 77);
    EXPECT_EQ(r.mode, ModeFpuAsm);
    EXPECT_EQ(r.width, 64);
    EXPECT_EQ(r.height, 36);
    EXPECT_EQ(r.threads, 3);
    EXPECT_EQ(r.rotation, 9999);
    EXPECT_EQ(r.kind, OutputNpy);
    EXPECT_TRUE(r.verbose && r.stats && r.quiet && !r.progress);
    // ColorMethod appears twice in the file but is named once, and a repeated unread key is no
    // fault, unlike a repeated Re.
    EXPECT_EQ(r.notes, std::vector<std::string>{"f.kfr: keys ignored: ColorMethod, Smooth"});

    // A radius on the command line beats the file's zoom; the file's radius
    // beats its zoom; the file's limit serves where none is given.
    ASSERT_EQ(requestOf({"--radius", "0.5", "-o", "c.png"}, &r, kfr), "");
    EXPECT_EQ(r.scale, "0.5");
    EXPECT_FALSE(r.scaleIsZoom);
    // No --limit was given, so the file's Iterations of 5000 serves.
    EXPECT_EQ(r.limit, 5000);
    // Both Zoom and Radius are in this file, yet it is accepted and the radius is used; on the
    // command line the same pair is refused.
    ASSERT_EQ(requestOf({"-o", "c.png"}, &r, "Zoom: 4\nRadius: 0.125\nMode: sse\nSize: 8x4\n"), "");
    EXPECT_EQ(r.scale, "0.125");
    EXPECT_EQ(r.mode, ModeSse);
    EXPECT_EQ(r.width, 8);
}

TEST(RenderRequest, EveryBadValueIsOneLineNamingItAndWhatIsAccepted)
{
// The macros hold each message's shared tail, so every table entry shows only the option and the
// quoted value.
#define SIZE " is not WxH, two whole numbers from 1 to 1000000, such as 1920x1080"
#define DECIMAL " is not a decimal number, such as -0.75 or 1.5e-3"
#define POSITIVE " is not a decimal number above 0, such as 1.5 or 2e-10"
    const struct {
        std::vector<const char*> args;
        const char* line;
    } cases[] = {
        {{"--size", "0x10"}, "--size: '0x10'" SIZE},
        {{"--size", "-5x10"}, "--size: '-5x10'" SIZE},
        {{"--size", "1000001x1"}, "--size: '1000001x1'" SIZE},
        {{"--size", "64"}, "--size: '64'" SIZE},
        {{"--limit", "0"}, "--limit: '0' is not a whole number from 1 to 2147483647"},
        {{"--limit", "2147483648"}, "--limit: '2147483648' is not a whole number from 1 to 2147483647"},
        {{"--limit", " 5"}, "--limit: ' 5' is not a whole number from 1 to 2147483647"},
        {{"--re", "1e"}, "--re: '1e'" DECIMAL},
        {{"--re", "abc"}, "--re: 'abc'" DECIMAL},
        {{"--im", ""}, "--im: ''" DECIMAL},
        {{"--im", "nan"}, "--im: 'nan'" DECIMAL},
        {{"--re", "inf"}, "--re: 'inf'" DECIMAL},
        {{"--re", "1.2.3"}, "--re: '1.2.3'" DECIMAL},
        {{"--re", "0x1p3"}, "--re: '0x1p3'" DECIMAL},
        {{"--re", "1e-1000001"}, "--re: '1e-1000001' is not a decimal number whose exponent is at most 1000000 in size"},
        {{"--zoom", "0"}, "--zoom: '0'" POSITIVE},
        {{"--radius", "-1"}, "--radius: '-1'" POSITIVE},
        {{"--radius", "0.0e5"}, "--radius: '0.0e5'" POSITIVE},
        {{"--mode", "avx"}, "--mode: 'avx' is not c, x87 or sse"},
        {{"--threads", "0"}, "--threads: '0' is not a whole number from 1 to 1024"},
        {{"--rotate", "1.5"}, "--rotate: '1.5' is not a whole number from -2147483647 to 2147483647"},
        {{"-o", "a.jpg"}, "-o: 'a.jpg' is not a file name ending in .png (an image) or .npy (the counts)"},
        {{"-o", ""}, "-o: '' is not a file name"},
        {{"--frobnicate"}, "unknown option '--frobnicate' (vexa_render --help lists them)"},
        {{"--quiet=1"}, "unknown option '--quiet=1' (vexa_render --help lists them)"},
        {{"-o", "a.png", "--limit"}, "--limit takes a whole number from 1 to 2147483647; none given"},
        {{"--radius", "1", "--zoom", "2"}, "--radius and --zoom both given: give one (a zoom Z is a radius of 2/Z)"},
        {{"--quiet", "--progress"}, "--quiet and --progress both given: give one"},
        {{"--mode", "sse", "--limit", "16777217"},
         "--limit 16777217 is more than mode sse takes: at most 16777216, as its plain form counts in single "
         "precision"},
    };
#undef SIZE
#undef DECIMAL
#undef POSITIVE
    for (const auto& c : cases) {
        // Every case that does not start with -o gets "-o x.png" appended, so the missing-output
        // refusal cannot hide the one under test. Cases starting with -o are left alone, which
        // keeps "--limit" last with no value after it.
        std::vector<const char*> args = c.args;
        if (std::string(args[0]) != "-o")
            args.insert(args.end(), {"-o", "x.png"});
        // args[0] is streamed so that a failure names its case.
        EXPECT_EQ(refusalOf(args), c.line) << args[0];
    }
    EXPECT_EQ(refusalOf({}), "no output file: give -o FILE.png for an image or -o FILE.npy for the counts");
    // The largest limit each mode takes is accepted.
    EXPECT_EQ(refusalOf({"--mode", "sse", "--limit", "16777216", "-o", "a.png"}), "");
    EXPECT_EQ(refusalOf({"--mode", "x87", "--limit", "2147483647", "-o", "a.png"}), "");
}

TEST(RenderRequest, LocationFileFaultsNameTheLine)
{
    // Lines count from 1, a CRLF ends one line, and the quoted text has its CR removed.
    EXPECT_EQ(refusalOf({"-o", "a.png"}, "Re: 0\r\nthis is no location\r\n"),
              "f.kfr, line 2: not a 'Key: value' line: 'this is no location'");
    EXPECT_EQ(refusalOf({"-o", "a.png"}, "Re: 0\n\nZoom: -3\n"),
              "f.kfr, line 3: Zoom '-3' is not a decimal number above 0, such as 1.5 or 2e-10");
    EXPECT_EQ(refusalOf({"-o", "a.png"}, "Iterations: 0\n"),
              "f.kfr, line 1: Iterations '0' is not a whole number from 1 to 2147483647");
    EXPECT_EQ(refusalOf({"-o", "a.png"}, "Re: 1\nRe: 2\n"), "f.kfr, line 2: Re given a second time");
    EXPECT_EQ(refusalOf({"-o", "a.png"}, ": value\n"), "f.kfr, line 1: not a 'Key: value' line: ': value'");
    // The mode's limit is checked after the merge, so this refusal names the location's Iterations
    // but no line.
    EXPECT_EQ(refusalOf({"--mode", "sse", "-o", "a.png"}, "Iterations: 20000000\n"),
              "the location's Iterations 20000000 is more than mode sse takes: at most 16777216, as its plain "
              "form counts in single precision");
    // A byte-order mark before the first key is no fault.
    EXPECT_EQ(refusalOf({"-o", "a.png"}, "\xEF\xBB\xBFRe: 0.25\n"), "");
}

TEST(RenderRequest, ImageCommentReadsBackAsTheSameRequest)
{
    RenderRequest first, again;
    ASSERT_EQ(requestOf({"--re", "-1.25066", "--im", "0.02012", "--radius", "3e-4", "--size", "320x200", "--limit",
                         "3000", "--mode", "sse", "-o", "a.png"},
                        &first),
              "");
    // locationText writes the keys in a fixed order. Radius keeps its given text, and Zoom is
    // derived as 2/radius: 2/3e-4 = 6666.666…, printed to 20 significant digits with the last one
    // rounded up.
    const std::string text = locationText(first);
    EXPECT_EQ(text,
              "Re: -1.25066\nIm: 0.02012\nRadius: 3e-4\nZoom: 6666.6666666666666667\nIterations: 3000\n"
              "Size: 320x200\nMode: sse\nProgram: vexa_render " VEXA_RELEASE "\n");
    // The text carries both Radius and Zoom; the radius wins, as for any file, so scale comes back
    // as "3e-4" and not as a zoom.
    ASSERT_EQ(requestOf({"-o", "b.png"}, &again, text), "");
    EXPECT_EQ(again.re, first.re);
    EXPECT_EQ(again.im, first.im);
    EXPECT_EQ(again.scale, first.scale);
    EXPECT_EQ(again.scaleIsZoom, first.scaleIsZoom);
    EXPECT_EQ(again.limit, first.limit);
    EXPECT_EQ(again.width, first.width);
    EXPECT_EQ(again.height, first.height);
    EXPECT_EQ(again.mode, first.mode);
    EXPECT_EQ(again.notes, std::vector<std::string>{"f.kfr: keys ignored: Program"});
}

TEST(PlaneView, DecimalsAreReadExactly)
{
    mpq_t value, expected;
    mpq_inits(value, expected, nullptr);
    // "000123.4500" is 123.45 = 12345/100, which reduces to 2469/20.
    const char* const cases[][2] = {
        {"0.1", "1/10"}, {"-1.5e-3", "-3/2000"}, {"+2.50E+2", "250"}, {".5", "1/2"}, {"7.", "7"},
        {"-0", "0"},     {"000123.4500", "2469/20"}};
    for (const auto& c : cases) {
        ASSERT_EQ(parseDecimal(c[0], value), DecimalOk) << c[0];
        mpq_set_str(expected, c[1], 10);
        // mpq_equal compares canonical forms, so the expected fraction is reduced before the
        // comparison.
        mpq_canonicalize(expected);
        EXPECT_TRUE(mpq_equal(value, expected)) << c[0];
    }
    // Blanks are not trimmed, and a comma, a doubled sign, a fractional exponent and non-ASCII
    // bytes are all malformed.
    for (const char* bad : {"", "-", ".", "e5", "1e+", "1 ", " 1", "1,5", "--1", "1e5.0", "\xd9\xa1"})
        EXPECT_EQ(parseDecimal(bad, value), DecimalMalformed) << bad;
    EXPECT_EQ(parseDecimal("1e1000000", value), DecimalOk);
    // An exponent too large for any integer type is reported as too large rather than as
    // malformed, matching the request's "at most 1000000 in size" line.
    EXPECT_EQ(parseDecimal("1e99999999999999999999999", value), DecimalExponentTooLarge);
    mpq_clears(value, expected, nullptr);
}

TEST(PlaneView, CornerIsTheExactValueRoundedOnce)
{
    ExactView view;
    initExactView(&view);
    DoubleView d;
    // The explorer's start view at 500 x 500.
    ASSERT_TRUE(setExactView(&view, "-0.5", "0", "1.5", false, 500, 500));
    ASSERT_TRUE(roundToDoubles(view, &d));
    EXPECT_EQ(d.step, 0.006);
    EXPECT_EQ(d.xMin, -2.0);
    EXPECT_EQ(d.yMin, -1.5);
    // re = 2^-54 + 2^-100 with a step of 1 and 3 columns: re - 1 lies just
    // above the midpoint between -1 and the next double up, so it rounds up;
    // rounding re to double first would land on the midpoint, and ties go
    // to even, to -1.
    mpz_t digits, numerator;
    mpz_inits(digits, numerator, nullptr);
    mpz_ui_pow_ui(digits, 5, 100);
    mpz_ui_pow_ui(numerator, 2, 46);
    mpz_add_ui(numerator, numerator, 1);
    mpz_mul(digits, digits, numerator);  // (2^46 + 1) / 2^100 = that * 10^-100
    // With a null buffer GMP allocates the string, which is why it is released with free.
    char* text = mpz_get_str(nullptr, 10, digits);
    const std::string re = std::string(text) + "e-100";
    free(text);
    mpz_clears(digits, numerator, nullptr);
    // A radius of 1.5 at 3 rows is a step of 1, so xMin is re - 1.
    ASSERT_TRUE(setExactView(&view, re, "0", "1.5", false, 3, 3));
    ASSERT_TRUE(roundToDoubles(view, &d));
    EXPECT_EQ(d.step, 1.0);
    // Exactly, xMin is -1 + 2^-54 + 2^-100. Doubles just above -1 lie 2^-53 apart, so the midpoint
    // is -1 + 2^-54, and this value, lying above it, rounds up to the next double.
    EXPECT_EQ(d.xMin, std::nextafter(-1.0, 0.0));
    // 2^-54 is re already rounded to double, with the 2^-100 lost; reading it through volatile
    // makes the subtraction happen at run time in double.
    volatile double twice = std::ldexp(1.0, -54);
    EXPECT_EQ(twice - 1.0, -1.0);  // what rounding re first gives
    // A zoom Z is a radius of 2/Z: step 4/(Z*H).
    ASSERT_TRUE(setExactView(&view, "0", "0", "4", true, 10, 10));
    ASSERT_TRUE(roundToDoubles(view, &d));
    EXPECT_EQ(d.step, 0.1);
    // Wider than doubles reach.
    ASSERT_TRUE(setExactView(&view, "0", "0", "1e308", false, 10, 2));
    // A step of 1e308 over 10 columns puts the corner near -5e308, past the largest double, so the
    // rounding reports failure.
    EXPECT_FALSE(roundToDoubles(view, &d));
    clearExactView(&view);
}

TEST(RenderPalette, TurnIsThatManyKeyPresses)
{
    std::vector<uint8_t> base(3 * PaletteEntries), pressed, turned;
    fillPaletteTable(base.data(), PaletteEntries, PaletteFirstRed, PaletteFirstGreen, PaletteFirstBlue);
    // 10001 and -10003 go past a full turn, so turnPaletteTable must wrap to |presses| mod
    // PaletteEntries single steps in the press's direction. 0 must leave the table as it was.
    for (int presses : {0, 1, 3, -2, 10001, -10003}) {
        // Both copies start again from the base table each round.
        pressed = turned = base;
        for (int i = 0; i < std::abs(presses) % PaletteEntries; ++i)
            rotatePaletteTable(pressed.data(), presses > 0 ? 1 : -1);
        turnPaletteTable(turned.data(), presses);
        EXPECT_EQ(turned, pressed) << presses;
    }
}

TEST(RenderProgress, LineSaysRowsShareElapsedAndRemaining)
{
    // With no rows done there is no rate to go on, so the remaining time shows as -:--.
    EXPECT_EQ(progressLine(0, 1080, 0.2), "0/1080 rows    0.0 %  elapsed 0:00  remaining -:--");
    // 270 rows in 10 s leaves 810 rows at the same rate, 30 s; the percentage is padded to the
    // width of "100.0".
    EXPECT_EQ(progressLine(270, 1080, 10.0), "270/1080 rows   25.0 %  elapsed 0:10  remaining 0:30");
    // 1 row in 1800 s leaves 2 rows, 3600 s, which shows with hours as 1:00:00.
    EXPECT_EQ(progressLine(1, 3, 1800.0), "1/3 rows   33.3 %  elapsed 30:00  remaining 1:00:00");
    // Elapsed time shows in whole seconds, 61.4 as 1:01.
    EXPECT_EQ(progressLine(3, 3, 61.4), "3/3 rows  100.0 %  elapsed 1:01  remaining 0:00");
}

TEST(RenderFiles, NumPyHeaderIsVersionOneWithDataOn64Bytes)
{
    const std::string header = npyHeader(1920, 1080);
    ASSERT_EQ(header.size(), 128u);
    // The 10-byte preamble is the magic string, version 1.0 and a little-endian header length of
    // 0x76 = 118. That is the 65-character dict plus 52 spaces and a newline.
    EXPECT_EQ(header.substr(0, 10), std::string("\x93NUMPY\x01\x00\x76\x00", 10));
    // Shape is (rows, columns), so npyHeader(1920, 1080) writes (1080, 1920). The padding brings
    // the data start to byte 128, a multiple of 64.
    EXPECT_EQ(header.substr(10), "{'descr': '<i4', 'fortran_order': False, 'shape': (1080, 1920), }" +
                                     std::string(52, ' ') + "\n");
}

TEST(RenderRequest, EngineIsChosenByOptionOrLocationAndKeepsToModeC)
{
    RenderRequest request;
    EXPECT_EQ(requestOf({"-o", "a.png"}, &request), "");
    // With no --engine the choice is EngineAuto, and BLA stays on.
    EXPECT_EQ(request.engine, EngineAuto);
    EXPECT_FALSE(request.noBla);
    EXPECT_EQ(requestOf({"--engine", "deep", "--no-bla", "-o", "a.png"}, &request), "");
    EXPECT_EQ(request.engine, EngineDeep);
    EXPECT_TRUE(request.noBla);
    EXPECT_EQ(requestOf({"--engine=double", "-o", "a.png"}, &request), "");
    EXPECT_EQ(request.engine, EngineDouble);
    // A location's Engine, as vexa_render writes it into a deep picture, and the command line over it.
    EXPECT_EQ(requestOf({"-o", "a.png"}, &request, "Re: 0.3\nEngine: deep\n"), "");
    EXPECT_EQ(request.engine, EngineDeep);
    // The command line's engine beats the location's Engine.
    EXPECT_EQ(requestOf({"--engine", "double", "-o", "a.png"}, &request, "Engine: deep\n"), "");
    EXPECT_EQ(request.engine, EngineDouble);
    EXPECT_EQ(refusalOf({"--engine", "fast", "-o", "a.png"}), "--engine: 'fast' is not double or deep");
    EXPECT_EQ(refusalOf({"-o", "a.png"}, "Engine: gpu\n"), "f.kfr, line 1: Engine 'gpu' is not double or deep");
    // The explorer's other modes are its own arithmetic, which the deep engine does not use.
    EXPECT_EQ(refusalOf({"--engine", "deep", "--mode", "sse", "-o", "a.png"}),
              "mode sse is the explorer's arithmetic, which the deep engine does not use: give --engine double, "
              "or leave the mode out");
    EXPECT_EQ(requestOf({"--engine", "deep", "--mode", "c", "-o", "a.png"}, &request), "");
    // Only a deep render says so in its picture's comment.
    request.engine = EngineDeep;
    EXPECT_NE(locationText(request).find("\nEngine: deep\n"), std::string::npos);
    request.engine = EngineAuto;
    EXPECT_EQ(locationText(request).find("Engine"), std::string::npos);
}
