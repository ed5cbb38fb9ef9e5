// vexa_render's run: the engines that compute image rows, the stream that
// hands rows out to every core and passes them on in order to the writer,
// and the progress line.
#pragma once

#include <cstdint>
#include <string>

#include "compute/compute.h"
#include "image/image.h"
#include "plane/view.h"
#include "platform/platform.h"
#include "request/request.h"

// Computes image row `row` (0 at the top) into `counts`; called by several
// threads at once, each on rows of its own.
struct RowSource {
    void (*compute)(const void* engine, int row, int32_t* counts);
    const void* engine;
};

// The explorer's kernels on the double view: image row r is the explorer's
// row H - 1 - r.
struct DoubleEngine {
    RowKernel kernel;
    int height, limit;
};
// Puts the view into AppState as the explorer's window would hold it and
// picks the mode's kernel; false with the reason where the mode cannot
// place the view's pixels apart or does not run here.
// `tooDeep`, where given, says whether the reason was the depth.
bool prepareDoubleEngine(const RenderRequest& request, const ExactView& view, DoubleEngine* engine,
                         std::string* error, bool* tooDeep = nullptr);
RowSource doubleRowSource(const DoubleEngine* engine);
// About the smallest radius `mode` resolves around a view's largest
// coordinate `magnitude` at `height` rows: its pixels then lie one unit in
// the last place apart.
double resolvedRadius(int mode, double magnitude, int height);

enum StreamEnd { StreamDone, StreamFailed, StreamStopped };

struct StreamStats {
    double seconds = 0;         // wall time of the stream
    double computeSeconds = 0;  // summed over the threads
    double writeSeconds = 0;    // the writer's, on the main thread
    int64_t ringBytes = 0;      // the rows in flight
    int threads = 0;
    StopSignal signal = StopNone;
};

// Rows in flight: enough to keep `threads` busy past a slow row, and a few
// megabytes' worth where rows are short.
int ringRows(int width, int height, int threads);

// Computes every row on `threads` threads, each taking the next row from a
// shared counter, into `ring` rows in flight, and hands them to `writer` in
// order. Draws the progress line on standard error when `progress`. Stops
// at SIGINT or SIGTERM (StreamStopped) and at the writer's first failure
// (StreamFailed).
StreamEnd streamRows(const RowSource& source, int width, int height, int threads, int ring, bool progress,
                     ImageWriter* writer, StreamStats* stats);

// The progress line: rows done of all, the percentage, the time so far and
// an estimate of the time left.
std::string progressLine(int64_t done, int64_t total, double elapsedSeconds);
