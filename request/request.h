// What vexa_render is asked to do, worked out from its command line and a
// location file before any work: one plain record that everything after
// takes. Every function here is pure: main reads the files and hands their
// text in, so tests call these without rendering anything.
#pragma once

#include <string>
#include <vector>

#include "state/app_state.h"

enum OutputKind { OutputPng, OutputNpy };
// Which engine computes the pixels: the explorer's kernels in doubles, or
// the deep engine (deep/), chosen by itself past what doubles resolve.
enum EngineChoice { EngineAuto, EngineDouble, EngineDeep };

// The largest size each side may have: libpng's readers refuse wider or
// taller images unless told otherwise.
constexpr int MaxImageSide = 1000000;
constexpr int MaxThreads = 1024;
// Counts are 32-bit with -1 inside, so no limit beyond this has room.
constexpr int MaxLimit = 2147483647;
// The SSE mode's plain form counts in single precision, 4 per iteration:
// exact up to 2^26, so up to 2^24 iterations.
constexpr int MaxLimitSse = 16777216;

struct RenderRequest {
    std::string re = "-0.5", im = "0";  // the centre, decimal text with every digit given
    std::string scale = "1.5";          // the radius, or the zoom where scaleIsZoom
    bool scaleIsZoom = false;
    int width = 1920, height = 1080;
    int limit = 1000;
    int mode = ModeFpuC;
    int engine = EngineAuto;
    bool noBla = false;      // the deep engine without its table, for comparison
    int threads = 0;  // 0: every processor
    int rotation = 0;  // the palette's turn, 0 to PaletteEntries - 1, as presses of *
    std::string output;
    OutputKind kind = OutputPng;
    bool quiet = false, progress = false, verbose = false, stats = false;
    std::vector<std::string> notes;  // what --verbose shows before the render
};

// The view's settings as a command line or a location file gives them: text,
// each already checked, empty where not given.
struct ViewSettings {
    std::string re, im, radius, zoom, limit, size, mode, engine;
};

struct CommandLine {
    ViewSettings view;
    std::string location, output, threads, rotate;
    bool quiet = false, progress = false, verbose = false, stats = false, noBla = false;
    bool help = false, version = false;
};

struct Location {
    std::string name;   // the file's, for notes
    ViewSettings view;  // Re, Im, Radius, Zoom, Iterations, Size, Mode
    std::vector<std::string> ignoredKeys;
};

// Reads the options; false with one line for standard error in `error`.
bool parseArguments(int argc, const char* const* argv, CommandLine* line, std::string* error);

// Reads a location file's text (`name` for the errors): `Key: value` lines,
// ending in LF or CRLF, blank lines allowed. Re, Im, Zoom and Iterations, as
// deep zoomers share them, and Radius, Size, Mode and Engine, which vexa_render adds
// to its images, are read; other keys are kept in ignoredKeys.
bool parseLocationText(const std::string& text, const std::string& name, Location* location,
                       std::string* error);

// The request: the command line's values, else the location's, else the
// defaults. A radius or zoom on the command line overrides both of the
// file's; in the file a radius wins over a zoom, being exact.
bool buildRequest(const CommandLine& line, const Location& location, RenderRequest* request,
                  std::string* error);

// The mode's name on the command line (c, x87, sse) and the largest limit it takes.
const char* modeName(int mode);
const char* engineName(int engine);
int largestLimit(int mode);

// The location as a PNG written by vexa_render keeps it: Key: value lines.
std::string locationText(const RenderRequest& request);
