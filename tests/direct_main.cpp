// vexa_direct: the tests' direct iteration in MPFR as a program, for the
// figures the README gives beside the deep engine's. With --npy it writes
// every pixel's count; with --sample N it times N pixels spread evenly over
// the view and estimates the whole image's time on one core from them.
//   vexa_direct LOCATION.kfr WxH LIMIT (--npy FILE | --sample N) [--threads T]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "direct_counts.h"

int main(int argc, char** argv)
{
    if (argc < 6) {
        fprintf(stderr, "usage: vexa_direct LOCATION.kfr WxH LIMIT (--npy FILE | --sample N) [--threads T]\n");
        return 2;
    }
    int width = 0, height = 0;
    if (sscanf(argv[2], "%dx%d", &width, &height) != 2 || width < 1 || height < 1) {
        fprintf(stderr, "vexa_direct: bad size '%s'\n", argv[2]);
        return 2;
    }
    const DirectView view = locationView(argv[1], width, height, atoi(argv[3]));
    if (view.re.empty() || view.zoom.empty() || view.limit < 1) {
        fprintf(stderr, "vexa_direct: cannot read the location '%s'\n", argv[1]);
        return 2;
    }
    const std::string what = argv[4];
    const int threads = argc >= 8 ? atoi(argv[7]) : 1;
    std::vector<int> pixels;
    if (what == "--sample") {
        const int n = atoi(argv[5]);
        for (int i = 0; i < n; ++i)  // a diagonal lattice, every row and column alike
            pixels.push_back((int)((int64_t)i * width * height / n + (i * 7919) % width) % (width * height));
    }
    const auto begun = std::chrono::steady_clock::now();
    const std::vector<int32_t> counts = directCounts(view, threads, pixels);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    if (what == "--sample") {
        double iterations = 0;
        for (int32_t c : counts)
            iterations += c < 0 ? view.limit : c;
        printf("direct        %zu pixels, %.0f iterations, %.3f s on %d thread%s: %.3f us an iteration\n",
               counts.size(), iterations, seconds, threads, threads == 1 ? "" : "s", 1e6 * seconds * threads / iterations);
        printf("estimate      %.0f s on one core for all %dx%d pixels\n",
               seconds * threads * width * height / (double)counts.size(), width, height);
        return 0;
    }
    FILE* out = fopen(argv[5], "wb");
    if (!out)
        return 1;
    char header[128];
    int n = snprintf(header, sizeof header, "{'descr': '<i4', 'fortran_order': False, 'shape': (%d, %d), }", height, width);
    while ((10 + n + 1) % 64 != 0)
        header[n++] = ' ';
    header[n++] = '\n';
    fwrite("\x93NUMPY\x01\x00", 1, 8, out);
    const unsigned char length[2] = {(unsigned char)(n & 255), (unsigned char)(n >> 8)};
    fwrite(length, 1, 2, out);
    fwrite(header, 1, (size_t)n, out);
    for (int32_t c : counts) {
        const unsigned char b[4] = {(unsigned char)c, (unsigned char)(c >> 8), (unsigned char)(c >> 16),
                                    (unsigned char)((uint32_t)c >> 24)};
        fwrite(b, 1, 4, out);
    }
    return fclose(out) == 0 ? 0 : 1;
}
