// The row stream. Worker threads take rows one at a time from a shared
// counter, so that a few slow rows never leave a core idle, and compute each
// into a ring of rows in flight; the main thread writes the rows in order as
// they complete and frees each slot for the row that many rows later. So
// memory stays at the ring, whatever the image's height.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

#include "still/still.h"

namespace {

struct Slot {
    std::atomic<int> readyRow{-1};  // the row whose counts the slot holds, released by its worker
    std::atomic<int> freeFor{0};    // the row that may use the slot next, released by the writer
};

struct Stream {
    RowSource source;
    int width = 0, height = 0, ring = 0;
    int32_t* counts = nullptr;  // ring rows of width counts
    Slot* slots = nullptr;
    std::atomic<int> nextRow{0};
    std::atomic<bool> stopping{false};
    std::atomic<int> finishedWorkers{0};
    std::atomic<int64_t> computeTicks{0};
};

int64_t now()
{
    int64_t t = 0;
    platformCounterRead(&t);
    return t;
}

double secondsOf(int64_t ticks)
{
    int64_t frequency = 1;
    platformCounterFrequency(&frequency);
    return (double)ticks / (double)frequency;
}

// Waits for `check`, a millisecond at a time, unless the stream stops.
template <class Check>
bool waitFor(const Stream& s, Check check)
{
    while (!check()) {
        if (s.stopping.load(std::memory_order_relaxed))
            return false;
        platformSleep(1);
    }
    return true;
}

void runWorker(void* raw)
{
    Stream& s = *(Stream*)raw;
    int64_t ticks = 0;
    for (;;) {
        const int row = s.nextRow.fetch_add(1, std::memory_order_relaxed);
        if (row >= s.height)
            break;
        Slot& slot = s.slots[row % s.ring];
        if (!waitFor(s, [&] { return slot.freeFor.load(std::memory_order_acquire) == row; }))
            break;
        const int64_t begun = now();
        s.source.compute(s.source.engine, row, s.counts + (size_t)(row % s.ring) * s.width);
        ticks += now() - begun;
        slot.readyRow.store(row, std::memory_order_release);
    }
    s.computeTicks.fetch_add(ticks, std::memory_order_relaxed);
    s.finishedWorkers.fetch_add(1, std::memory_order_release);
}

struct Progress {
    bool shown;
    int64_t begun, lastDrawn;
};

void drawProgress(Progress& p, int done, int total, bool last)
{
    const int64_t t = now();
    if (!p.shown || (!last && secondsOf(t - p.lastDrawn) < 0.25))
        return;
    p.lastDrawn = t;
    fprintf(stderr, "\r%s\033[K%s", progressLine(done, total, secondsOf(t - p.begun)).c_str(), last ? "\n" : "");
    fflush(stderr);
}

// Starts up to `threads` workers; how many started.
int startWorkers(Stream* s, int threads)
{
    int started = 0;
    for (int i = 0; i < threads; ++i)
        started += platformStartTask(runWorker, s) ? 1 : 0;
    return started;
}

// Writes every row in order; the end it came to.
StreamEnd writeRows(Stream& s, ImageWriter* writer, Progress& progress, StreamStats* stats)
{
    int64_t writeTicks = 0;
    for (int row = 0; row < s.height; ++row) {
        Slot& slot = s.slots[row % s.ring];
        // Looked at before every row, so that a writer that never waits stops too.
        while ((stats->signal = platformStopSignal()) == StopNone &&
               slot.readyRow.load(std::memory_order_acquire) != row) {
            drawProgress(progress, row, s.height, false);
            platformSleep(1);
        }
        if (stats->signal != StopNone)
            return StreamStopped;
        const int64_t begun = now();
        const bool written = writeImageRow(writer, s.counts + (size_t)(row % s.ring) * s.width);
        writeTicks += now() - begun;
        if (!written)
            return StreamFailed;
        slot.freeFor.store(row + s.ring, std::memory_order_release);
        drawProgress(progress, row + 1, s.height, false);
    }
    stats->writeSeconds = secondsOf(writeTicks);
    return StreamDone;
}

}  // namespace

int ringRows(int width, int height, int threads)
{
    const int64_t budget = (int64_t)8 << 20;  // bytes of counts in flight where rows are short
    const int64_t byBudget = budget / ((int64_t)width * 4);
    const int64_t rows = std::max<int64_t>(2 * (int64_t)threads + 2, byBudget);
    return (int)std::min<int64_t>(rows, height);
}

StreamEnd streamRows(const RowSource& source, int width, int height, int threads, int ring, bool progress,
                     ImageWriter* writer, StreamStats* stats)
{
    // Left to the workers when the stream stops early: they may still be in
    // a row, and the process ends without waiting for them.
    Stream* s = new (std::nothrow) Stream;
    stats->ringBytes = (int64_t)ring * width * 4;
    if (s) {
        s->counts = (int32_t*)malloc((size_t)stats->ringBytes);
        s->slots = new (std::nothrow) Slot[ring];
    }
    if (!s || !s->counts || !s->slots) {
        writer->fault = "not enough memory for " + std::to_string(ring) + " rows in flight (" +
                        std::to_string(stats->ringBytes >> 20) + " MiB)";
        if (s) {
            free(s->counts);
            delete[] s->slots;
        }
        delete s;
        return StreamFailed;
    }
    s->source = source;
    s->width = width;
    s->height = height;
    s->ring = ring;
    for (int i = 0; i < ring; ++i)
        s->slots[i].freeFor.store(i, std::memory_order_relaxed);
    const int64_t begun = now();
    Progress shown = {progress, begun, begun};
    stats->threads = startWorkers(s, threads);
    if (stats->threads == 0) {
        writer->fault = "no thread could be started";
        return StreamFailed;  // s stays: nothing refers to it, and the process ends
    }
    const StreamEnd end = writeRows(*s, writer, shown, stats);
    if (end != StreamDone) {
        s->stopping.store(true);
        if (progress)
            fputs("\n", stderr);
        return end;
    }
    drawProgress(shown, height, height, true);
    while (s->finishedWorkers.load(std::memory_order_acquire) < stats->threads)
        platformSleep(1);
    stats->seconds = secondsOf(now() - begun);
    stats->computeSeconds = secondsOf(s->computeTicks.load());
    free(s->counts);
    delete[] s->slots;
    delete s;
    return StreamDone;
}
