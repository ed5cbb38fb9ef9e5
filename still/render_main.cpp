// vexa_render: renders a view of the Mandelbrot set at any size into a PNG
// or a NumPy file, on every core, with no display. Everything is checked
// before any work (status 2); a failed or interrupted render leaves no file
// behind (status 1, or the SIGINT a shell expects).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "deep/deep.h"
#include "image/image.h"
#include "palette/palette.h"
#include "request/request.h"
#include "still/still.h"

namespace {

const char* const usage =
    "usage: vexa_render [options] -o FILE.png|FILE.npy\n"
    "       vexa_render --help | --version\n";

// The manual page says the same at length; this is the reminder.
const char* const optionHelp =
    "Renders a view of the Mandelbrot set into an image or an array of counts.\n"
    "  --re DEC, --im DEC  the centre, decimal numbers of any length (default -0.5, 0)\n"
    "  --radius R          half the image's height in the plane (default 1.5)\n"
    "  --zoom Z            the same as a radius of 2/Z\n"
    "  --size WxH          the image's size, 1 to 1000000 each (default 1920x1080)\n"
    "  --limit N           the iteration limit, 1 to 2147483647, 16777216 in mode sse (default 1000)\n"
    "  --mode M            c (double), x87 (extended) or sse (single precision) (default c)\n"
    "  --engine E          double (the explorer's kernels) or deep (perturbation, any depth);\n"
    "                      by default deep where mode c no longer resolves the view\n"
    "  --no-bla            the deep engine without its table of merged steps, for comparison\n"
    "  --location FILE     the view from a location file (.kfr) or a PNG vexa_render wrote;\n"
    "                      options given beside it override its values\n"
    "  --threads N         threads computing rows, 1 to 1024 (default every processor)\n"
    "  --rotate K          the palette turned as K presses of * in vexa (negative: of /)\n"
    "  -o FILE             FILE.png: the picture; FILE.npy: the counts, -1 inside\n"
    "  --progress, --quiet the progress line on standard error even when it is no\n"
    "                      terminal, or never (default: on a terminal)\n"
    "  --verbose           say what is read and ignored, and the view\n"
    "  --stats             print times, threads and memory at the end\n"
    "  --help, --version   print this help or the version\n";

// Every fault found before any work goes through here, with status 2.
int refuse(const std::string& error)
{
    fprintf(stderr, "vexa_render: %s\n", error.c_str());
    return 2;
}

// A location file's text, or a PNG's Comment; false with the reason.
bool readLocationFile(const std::string& path, std::string* text, std::string* error)
{
    // Opened in binary, so a PNG's bytes and CRLF lines reach the parsers unchanged.
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) {
        *error = "cannot read location file '" + path + "': " + strerror(errno);
        return false;
    }
    const size_t cap = 1 << 20;  // far more than any location needs
    // One byte beyond the cap is read, so a file longer than 1 MiB is caught by `read > cap`
    // rather than silently cut short.
    text->assign(cap + 1, '\0');
    const size_t read = fread(&(*text)[0], 1, cap + 1, file);
    const bool failed = ferror(file) != 0;
    fclose(file);
    // The buffer shrinks to the bytes actually read, dropping the unused zero padding.
    text->resize(read);
    if (failed || read > cap) {
        *error = "cannot read location file '" + path + "': " + (failed ? "read error" : "larger than 1 MiB");
        return false;
    }
    // Plain text is returned as read. A PNG's text is replaced by its Comment, which then goes to
    // the same location parser.
    return !isPng(*text) || readPngComment(path, text, error);
}

void printVerbose(const RenderRequest& request, const DeepEngine* deep)
{
    for (const std::string& note : request.notes)
        fprintf(stderr, "vexa_render: %s\n", note.c_str());
    if (deep) {
        // The imaginary part is printed with its sign split out: im "-0.25" shows as "- 0.25i",
        // and a leading '+' is skipped, so "+1" shows as "+ 1i".
        fprintf(stderr, "vexa_render: centre %s %s %si, %s %s, %dx%d, limit %d, deep engine in %s, reference of %d bits\n",
                request.re.c_str(), request.im[0] == '-' ? "-" : "+",
                request.im.c_str() + (request.im[0] == '-' || request.im[0] == '+'),
                request.scaleIsZoom ? "zoom" : "radius", request.scale.c_str(), request.width, request.height,
                request.limit, deep->wide ? "wide exponents" : "doubles", deep->bits);
        return;
    }
    // The mode's chosen row form names the kernel in use; "?" shows where the mode has none.
    const FormChoice form = formForMode(request.mode);
    fprintf(stderr, "vexa_render: centre %s %s %si, %s %s, %dx%d, limit %d, mode %s on %s\n", request.re.c_str(),
            request.im[0] == '-' ? "-" : "+", request.im.c_str() + (request.im[0] == '-' || request.im[0] == '+'),
            request.scaleIsZoom ? "zoom" : "radius", request.scale.c_str(), request.width, request.height,
            request.limit, modeName(request.mode), form.row ? form.row->name : "?");
    // The corner and step come from AppState, which prepareDoubleEngine filled, so this line
    // appears only for the double engine.
    fprintf(stderr, "vexa_render: corner %.17g %+.17gi, step %.17g\n", app.xMin, app.yMin, app.stepX);
}

void printStats(const RenderRequest& request, const StreamStats& stats, const std::string& path,
                const DeepEngine* deep)
{
    // `busy` is all the threads' wall time together. The kernels' share of it shows how much time
    // went to waiting rather than computing.
    const double busy = stats.seconds * stats.threads;
    printf("image         %dx%d, limit %d, mode %s\n", request.width, request.height, request.limit,
           deep ? "deep" : modeName(request.mode));
    if (deep)
        fputs(deepStatsText(*deep, stats.seconds).c_str(), stdout);
    printf("wall time     %.3f s on %d threads\n", stats.seconds, stats.threads);
    printf("kernels       %.3f s in all, %.0f %% of the threads' time\n", stats.computeSeconds,
           busy > 0 ? 100 * stats.computeSeconds / busy : 0.0);
    printf("writer        %.3f s, on the main thread\n", stats.writeSeconds);
    printf("rows in flight %.1f MiB\n", stats.ringBytes / 1048576.0);
    printf("peak memory   %.1f MiB\n", platformPeakMemoryBytes() / 1048576.0);
    // The size is read back from the committed file; if the file cannot be opened, the line is
    // left out.
    if (FILE* file = fopen(path.c_str(), "rb")) {
        fseek(file, 0, SEEK_END);
        printf("file          %lld bytes\n", (long long)ftello(file));
        fclose(file);
    }
}

// The request from the command line and the location it names; status 2 on a fault.
bool takeRequest(int argc, char** argv, CommandLine* line, RenderRequest* request, std::string* error)
{
    if (!parseArguments(argc, argv, line, error))
        return false;
    // Help and version skip the location and buildRequest, so they need no -o.
    if (line->help || line->version)
        return true;
    Location location;
    std::string text;
    // The location is read only when named. Otherwise the empty Location leaves buildRequest with
    // the command line and the defaults.
    if (!line->location.empty() && (!readLocationFile(line->location, &text, error) ||
                                    !parseLocationText(text, line->location, &location, error)))
        return false;
    return buildRequest(*line, location, request, error);
}

// Renders into the open file; the exit status.
int render(const RenderRequest& request, const RowSource& source, const DeepEngine* deep, OutputFile* out)
{
    uint8_t palette[3 * PaletteEntries];
    // The palette table holds 3 bytes per entry and is turned by the request's rotation before the
    // writer gets it.
    fillPaletteTable(palette, PaletteEntries, PaletteFirstRed, PaletteFirstGreen, PaletteFirstBlue);
    turnPaletteTable(palette, request.rotation);
    ImageWriter writer;
    StreamStats stats;
    // --progress forces the line. Otherwise it appears on a terminal unless --quiet.
    const bool progress = request.progress || (!request.quiet && platformIsTerminal(stderr));
    // StreamFailed by default, so a failing startImage takes the error path with the writer's
    // fault.
    StreamEnd end = StreamFailed;
    // The request's location text is handed to the image, so a PNG written here can serve as a
    // later --location.
    if (startImage(&writer, out->file, request.kind, request.width, request.height, locationText(request), palette)) {
        // Zero threads, the default, means one per processor.
        const int threads = request.threads > 0 ? request.threads : platformProcessorCount();
        end = streamRows(source, request.width, request.height, threads,
                         ringRows(request.width, request.height, threads), progress, &writer, &stats);
        if (end == StreamDone && !finishImage(&writer))
            end = StreamFailed;
    }
    // The fault is copied before releaseImage, which may tear down the writer's state.
    std::string error = writer.fault;
    releaseImage(&writer);
    // Only a finished stream is committed. Committing can still fail, in which case `error` says
    // why and the file is discarded.
    if (end == StreamDone && commitOutputFile(out, &error)) {
        if (request.stats)
            printStats(request, stats, request.output, deep);
        return 0;
    }
    discardOutputFile(out);
    if (end == StreamStopped) {
        fprintf(stderr, "vexa_render: stopped by %s; '%s' not written\n",
                stats.signal == StopInterrupt ? "SIGINT" : "SIGTERM", request.output.c_str());
        // For SIGINT the process ends as interrupted, so a calling shell sees the signal rather
        // than status 1.
        if (stats.signal == StopInterrupt)
            platformEndByInterrupt();
    } else {
        fprintf(stderr, "vexa_render: cannot write '%s': %s\n", request.output.c_str(), error.c_str());
    }
    // Threads may still be in a row: end before anything they use is torn down.
    platformEndNow(1);
}

}  // namespace

int main(int argc, char** argv)
{
    platformGuardStandardStreams();
    CommandLine line;
    RenderRequest request;
    std::string error;
    // Parse, location and request faults all end with status 2 before any file is opened.
    if (!takeRequest(argc, argv, &line, &request, &error))
        return refuse(error);
    if (line.help) {
        fputs(usage, stdout);
        fputs(optionHelp, stdout);
        return 0;
    }
    if (line.version) {
        fputs("vexa_render " VEXA_RELEASE "\n", stdout);
        return 0;
    }
    ExactView view;
    initExactView(&view);
    // The exact view is built from the decimal text at full precision; both engines read from it.
    setExactView(&view, request.re, request.im, request.scale, request.scaleIsZoom, request.width, request.height);
    // The double engine where it resolves the view, else in mode c the deep one.
    // The deep engine is never freed: after a stop, workers may still read it
    // while the process ends.
    static DoubleEngine engine;
    DeepEngine& deep = *new DeepEngine;
    bool useDeep = request.engine == EngineDeep, tooDeep = false;
    if (!useDeep && !prepareDoubleEngine(request, view, &engine, &error, &tooDeep)) {
        // Falling back to deep needs all three: depth was the reason, the engine was not forced to
        // double, and the mode is c. For example, auto in mode sse that is too deep is refused,
        // with the hint that the deep engine renders it in mode c.
        if (!tooDeep || request.engine == EngineDouble || request.mode != ModeFpuC) {
            clearExactView(&view);
            return refuse(error + (tooDeep && request.engine != EngineDouble ? "; the deep engine renders it in mode c" : ""));
        }
        useDeep = true;
    }
    if (useDeep) {
        // The request records the engine actually used, for what is printed and stored later.
        request.engine = EngineDeep;
        if (!planDeepEngine(request, view, &deep, &request.notes, &error)) {
            clearExactView(&view);
            return refuse(error);
        }
    }
    // Printed after planning, so notes the deep plan added are included.
    if (request.verbose)
        printVerbose(request, useDeep ? &deep : nullptr);
    // Stop signals are watched only from here on. Earlier faults exit before any file exists.
    platformWatchStopSignals();
    OutputFile out;
    // The output is opened before the deep engine is built, so a bad path is refused before that
    // work.
    if (!openOutputFile(request.output, &out, &error)) {
        clearExactView(&view);
        return refuse(error);
    }
    const bool built = !useDeep || buildDeepEngine(view, &deep, &error);
    // The exact view is no longer needed once the engines hold what they use, so it is cleared on
    // both paths.
    clearExactView(&view);
    if (!built) {
        discardOutputFile(&out);
        // A build that failed because of a stop reports the signal instead of its own error, and
        // removes the file as a failed render does.
        const StopSignal signal = platformStopSignal();
        if (signal != StopNone)
            error = std::string("stopped by ") + (signal == StopInterrupt ? "SIGINT" : "SIGTERM") + "; '" +
                    request.output + "' not written";
        fprintf(stderr, "vexa_render: %s\n", error.c_str());
        if (signal == StopInterrupt)
            platformEndByInterrupt();
        return 1;
    }
    return render(request, useDeep ? deepRowSource(&deep) : doubleRowSource(&engine), useDeep ? &deep : nullptr, &out);
}
