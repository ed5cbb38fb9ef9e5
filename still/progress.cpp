// The progress line's text.
#include <cstdio>

#include "still/still.h"

namespace {

// m:ss, or h:mm:ss from an hour on.
std::string clock(double seconds)
{
    // Rounds to the nearest second, and negatives show as 0: 3725.4 s gives "1:02:05".
    const long s = seconds > 0 ? (long)(seconds + 0.5) : 0;
    char text[32];
    if (s >= 3600)
        snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else
        snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

}  // namespace

std::string progressLine(int64_t done, int64_t total, double elapsedSeconds)
{
    char text[160];
    // An empty total counts as finished, at 100 %.
    const double share = total > 0 ? 100.0 * (double)done / (double)total : 100.0;
    // The estimate assumes the rest goes at the pace so far: 100 of 400 rows in 30 s leaves
    // 30*300/100 = 90 s, shown "1:30". With no row done it shows "-:--".
    const std::string left = done > 0 ? clock(elapsedSeconds * (double)(total - done) / (double)done) : "-:--";
    snprintf(text, sizeof text, "%lld/%lld rows  %5.1f %%  elapsed %s  remaining %s", (long long)done,
             (long long)total, share, clock(elapsedSeconds).c_str(), left.c_str());
    return text;
}
