// The request from the command line and a location: the command line's
// values first, then the file's, then the defaults.
#include "request/request.h"

#include <cctype>

#include "palette/palette.h"
#include "request/values.h"

namespace {

// Returns `first` unless it is empty. Nested twice, it gives the command line's text, else the
// file's, else the default: for example `either("", either("0.25", "-0.5"))` yields "0.25".
const std::string& either(const std::string& first, const std::string& second)
{
    return first.empty() ? second : first;
}

// The scale: the command line's radius or zoom, else the file's radius or
// zoom, else the default radius.
void takeScale(const ViewSettings& line, const ViewSettings& file, RenderRequest* request)
{
    // A radius or zoom on the command line takes the command line's pair as a whole, so a file's
    // radius cannot override a command-line zoom. Within the chosen pair, a radius comes before a
    // zoom. Where neither source gives either, the request keeps its default radius of "1.5".
    const ViewSettings& from = !line.radius.empty() || !line.zoom.empty() ? line : file;
    if (!from.radius.empty()) {
        request->scale = from.radius;
        request->scaleIsZoom = false;
    } else if (!from.zoom.empty()) {
        request->scale = from.zoom;
        request->scaleIsZoom = true;
    }
}

}  // namespace

const char* modeName(int mode)
{
    // Any value that is neither ModeFpuAsm nor ModeSse reads as "c".
    return mode == ModeFpuAsm ? "x87" : mode == ModeSse ? "sse" : "c";
}

const char* engineName(int engine)
{
    return engine == EngineDeep ? "deep" : engine == EngineDouble ? "double" : "auto";
}

int largestLimit(int mode)
{
    // Only SSE narrows the limit. Every other mode takes MaxLimit, which is the whole int range.
    return mode == ModeSse ? MaxLimitSse : MaxLimit;
}

bool buildRequest(const CommandLine& line, const Location& location, RenderRequest* request,
                  std::string* error)
{
    *request = RenderRequest();
    // `a` is the command line and `b` the location; `a` is always consulted first.
    const ViewSettings& a = line.view;
    const ViewSettings& b = location.view;
    // The innermost fallback is the field of the request just reset above, so the defaults live
    // only in RenderRequest.
    request->re = either(a.re, either(b.re, request->re));
    request->im = either(a.im, either(b.im, request->im));
    takeScale(a, b, request);
    long whole = 0;
    // Empty text fails readWhole, so the limit keeps its default of 1000 when neither source gives
    // one.
    if (readWhole(either(a.limit, b.limit), 1, MaxLimit, &whole))
        request->limit = (int)whole;
    readSize(either(a.size, b.size), &request->width, &request->height);
    readMode(either(a.mode, b.mode), &request->mode);
    readEngine(either(a.engine, b.engine), &request->engine);
    request->noBla = line.noBla;
    // Threads come only from the command line. Without them, 0 stays, meaning every processor.
    if (readWhole(line.threads, 1, MaxThreads, &whole))
        request->threads = (int)whole;
    if (readWhole(line.rotate, -MaxLimit, MaxLimit, &whole))
        request->rotation = (int)(((whole % PaletteEntries) + PaletteEntries) % PaletteEntries);
    request->quiet = line.quiet;
    request->progress = line.progress;
    request->verbose = line.verbose;
    request->stats = line.stats;
    // This runs after the mode is read, so a limit from either source meets the final mode. An
    // empty a.limit means the file supplied the limit, since the default 1000 cannot exceed it.
    if (request->limit > largestLimit(request->mode)) {
        *error = std::string(a.limit.empty() ? "the location's Iterations" : "--limit") + " " +
                 std::to_string(request->limit) + " is more than mode " + modeName(request->mode) +
                 " takes: at most 16777216, as its plain form counts in single precision";
        return false;
    }
    if (request->engine == EngineDeep && request->mode != ModeFpuC) {
        *error = std::string("mode ") + modeName(request->mode) +
                 " is the explorer's arithmetic, which the deep engine does not use: give --engine double, "
                 "or leave the mode out";
        return false;
    }
    if (line.output.empty()) {
        *error = "no output file: give -o FILE.png for an image or -o FILE.npy for the counts";
        return false;
    }
    request->output = line.output;
    // The last four characters are lowercased so ".NPY" counts too. Anything but ".npy" is written
    // as PNG.
    std::string end = request->output.substr(request->output.size() - 4);  // checked: .png or .npy
    for (char& c : end)
        c = (char)tolower((unsigned char)c);
    request->kind = end == ".npy" ? OutputNpy : OutputPng;
    // Every ignored key is joined with ", " into one note, which --verbose prints.
    if (!location.ignoredKeys.empty()) {
        std::string keys;
        for (const std::string& k : location.ignoredKeys)
            keys += (keys.empty() ? "" : ", ") + k;
        request->notes.push_back(location.name + ": keys ignored: " + keys);
    }
    return true;
}
