// vexa_render as built: the picture against its own counts through the
// explorer's palette, the location in its comment read back, files that
// appear whole or not at all under SIGINT, SIGTERM and a full disk,
// refusals before any work, the progress line, and no display library.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "e2e_support.h"
#include "palette/palette.h"
#include "render_files.h"
#include "state/app_state.h"

namespace {

std::string folder()
{
    static const std::string made = [] {
        char path[] = "/tmp/vexa-render-XXXXXX";
        return std::string(mkdtemp(path) ? path : "/tmp") + "/";
    }();
    return made;
}

std::string render(const std::string& args, int* status)
{
    return runCommand(std::string(VEXA_RENDER_BINARY) + " " + args + " 2>&1", status);
}

void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool exists(const std::string& path)
{
    struct stat s;
    return stat(path.c_str(), &s) == 0;
}

// The folder's entries whose names hold `part`, such as temporary files.
std::string entriesWith(const std::string& part)
{
    return runCommand("ls -A " + folder() + " | grep -F -- '" + part + "' || true");
}

struct Child {
    pid_t pid;
    int status;  // where it ended while awaited, else -1
};

// Starts vexa_render with `args` and waits until its temporary file for
// `target` exists, the render has begun writing, or it has ended. With
// `fileLimit` the child may write no more than that many bytes to any file.
Child startRender(const std::vector<std::string>& args, const std::string& target, long fileLimit = 0)
{
    const pid_t pid = fork();
    if (pid == 0) {
        if (fileLimit > 0) {
            rlimit limit = {(rlim_t)fileLimit, (rlim_t)fileLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
            signal(SIGXFSZ, SIG_IGN);  // a write past it fails with EFBIG instead
        }
        freopen((folder() + "stderr.txt").c_str(), "w", stderr);
        std::vector<char*> argv = {(char*)VEXA_RENDER_BINARY};
        for (const std::string& a : args)
            argv.push_back((char*)a.c_str());
        argv.push_back(nullptr);
        execv(VEXA_RENDER_BINARY, argv.data());
        _exit(127);
    }
    const std::string name = target.substr(target.rfind('/') + 1);
    Child child = {pid, -1};
    waitUntil([&] { return exists(folder() + "." + name + ".part1") || waitpid(pid, &child.status, WNOHANG) != 0; },
              60000);
    return child;
}

int waitForEnd(const Child& child)
{
    int status = child.status;
    if (status == -1)
        waitpid(child.pid, &status, 0);
    return status;
}

// A render that takes minutes: a million points near -0.75, where orbits
// escape only after tens of thousands of iterations, on one thread.
const std::vector<std::string> slowView = {"--re", "-0.75", "--im", "0.0001", "--radius", "0.00005",
                                           "--size", "1000x1000", "--limit", "2000000", "--threads", "1"};

}  // namespace

TEST(RenderProgram, PictureIsThePaletteOfItsCountsAndItsCommentReloads)
{
    // A view where counts pass 10000: the palette starts over there.
    const std::string kfr = folder() + "near.kfr";
    writeFile(kfr, "Re: -0.75\r\nIm: 0.00021\r\nZoom: 13000\r\nIterations: 40000\r\nSmooth: 1\r\n");
    const std::string view = "--location " + kfr + " --size 48x27";
    int status = -1;
    EXPECT_EQ(render(view + " -o " + folder() + "near.npy", &status), "");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(render(view + " --rotate 3 --quiet -o " + folder() + "near.png", &status), "");
    EXPECT_EQ(status, 0);
    const NpyCounts counts = readNpyCounts(folder() + "near.npy");
    const PngImage image = readPngImage(folder() + "near.png");
    ASSERT_EQ(counts.fault, "");
    ASSERT_EQ(image.fault, "");
    ASSERT_EQ(image.width, 48);
    ASSERT_EQ(image.height, 27);
    ASSERT_EQ(counts.counts.size(), image.pixels.size());
    // The explorer's palette, turned by three presses of its key *.
    buildPalette(PaletteEntries, 70, 50, 200);
    for (int i = 0; i < 3; ++i)
        rotatePaletteTable(app.palette, 1);
    int beyondTable = 0;
    for (size_t i = 0; i < counts.counts.size(); ++i) {
        const int32_t n = counts.counts[i];
        beyondTable += n >= PaletteEntries;
        const uint8_t* c = app.palette + 3 * (n % PaletteEntries);
        const Rgb want = n < 0 ? Rgb{0, 0, 0} : Rgb{c[0], c[1], c[2]};
        ASSERT_TRUE(image.pixels[i] == want) << "pixel " << i << ", count " << n;
    }
    EXPECT_GT(beyondTable, 0);
    EXPECT_EQ(image.comment, "Re: -0.75\nIm: 0.00021\nZoom: 13000\nIterations: 40000\nSize: 48x27\nMode: c\n"
                             "Program: vexa_render " VEXA_RELEASE "\n");
    // The picture read back as a location gives the same counts.
    EXPECT_EQ(render("--location " + folder() + "near.png -o " + folder() + "again.npy", &status), "");
    EXPECT_EQ(readFile(folder() + "again.npy"), readFile(folder() + "near.npy"));
}

TEST(RenderProgram, DefaultIsTheStartViewInFullHdWithProgressWhereAsked)
{
    int status = -1;
    const std::string out = render("--limit 50 --progress -o " + folder() + "start.png", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("\r1080/1080 rows  100.0 %  elapsed "), std::string::npos) << out;
    EXPECT_EQ(out.back(), '\n');
    const PngImage image = readPngImage(folder() + "start.png");
    EXPECT_EQ(image.width, 1920);
    EXPECT_EQ(image.height, 1080);
    // Not a terminal, so no progress line unless asked.
    EXPECT_EQ(render("--limit 50 -o " + folder() + "start.png", &status), "");
}

TEST(RenderProgram, InterruptedRenderLeavesNoFileAndKeepsTheOldOne)
{
    const std::string target = folder() + "keep.png";
    for (int signal : {SIGINT, SIGTERM}) {
        writeFile(target, "an older picture");
        std::vector<std::string> args = slowView;
        args.insert(args.end(), {"-o", target});
        const Child child = startRender(args, target);
        ASSERT_EQ(entriesWith(".part"), ".keep.png.part1\n") << "the render never began";
        kill(child.pid, signal);
        const int status = waitForEnd(child);
        if (signal == SIGINT) {
            // Ended by SIGINT itself, which a shell shows as status 130.
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        }
        EXPECT_EQ(readFile(folder() + "stderr.txt"),
                  std::string("vexa_render: stopped by ") + (signal == SIGINT ? "SIGINT" : "SIGTERM") + "; '" +
                      target + "' not written\n");
        EXPECT_EQ(readFile(target), "an older picture");
        EXPECT_EQ(entriesWith(".part"), "");
    }
}

TEST(RenderProgram, FullDiskLeavesNoFileAndSaysWhy)
{
    const std::string target = folder() + "full.npy";
    writeFile(target, "older counts");
    // The first rows fit, the rest do not: as a disk that fills up.
    const int status = waitForEnd(startRender({"--size", "600x400", "--limit", "30", "-o", target}, target, 65536));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_EQ(readFile(folder() + "stderr.txt"), "vexa_render: cannot write '" + target + "': File too large\n");
    EXPECT_EQ(readFile(target), "older counts");
    EXPECT_EQ(entriesWith(".part"), "");
}

TEST(RenderProgram, FaultsAreOneLineAndStatusTwoBeforeAnyWork)
{
    int status = -1;
    EXPECT_EQ(render("--size 0x5 -o " + folder() + "a.png", &status),
              "vexa_render: --size: '0x5' is not WxH, two whole numbers from 1 to 1000000, such as 1920x1080\n");
    EXPECT_EQ(status, 2);
    EXPECT_EQ(render("-o " + folder() + "missing/a.png", &status),
              "vexa_render: cannot write '" + folder() + "missing/a.png': No such file or directory\n");
    EXPECT_EQ(status, 2);
    mkdir((folder() + "taken.npy").c_str(), 0755);
    EXPECT_EQ(render("-o " + folder() + "taken.npy", &status),
              "vexa_render: cannot write '" + folder() + "taken.npy': it is a folder\n");
    EXPECT_EQ(status, 2);
    EXPECT_EQ(render("--location " + folder() + "none.kfr -o " + folder() + "a.png", &status),
              "vexa_render: cannot read location file '" + folder() + "none.kfr': No such file or directory\n");
    EXPECT_EQ(status, 2);
    writeFile(folder() + "other.png", "\x89PNG\r\n\x1a\n but nothing after");
    const std::string fault = "vexa_render: cannot read a location from '" + folder() + "other.png': ";
    EXPECT_EQ(render("--location " + folder() + "other.png -o " + folder() + "a.png", &status).substr(0, fault.size()),
              fault);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(render("--radius 1e-15 --re 0.3 --engine double -o " + folder() + "a.png", &status).substr(0, 72),
              "vexa_render: the view is deeper than mode c resolves: neighbouring pixel");
    EXPECT_EQ(status, 2);
    EXPECT_EQ(entriesWith("a.png"), "");
    EXPECT_EQ(render("--version", &status), "vexa_render " VEXA_RELEASE "\n");
    EXPECT_EQ(status, 0);
}

TEST(RenderProgram, LoadsNoDisplayLibraryAndNeedsNoDisplay)
{
    int status = -1;
    const std::string libraries = runCommand(std::string("ldd ") + VEXA_RENDER_BINARY, &status);
    ASSERT_EQ(status, 0) << libraries;
    ASSERT_NE(libraries.find("libpng"), std::string::npos) << libraries;
    for (const char* display : {"libGL", "libGLU", "libglut", "libGLX", "libOpenGL", "libX11", "libxcb"})
        EXPECT_EQ(libraries.find(display), std::string::npos) << display << " in\n" << libraries;
    EXPECT_EQ(runCommand("env -u DISPLAY " + std::string(VEXA_RENDER_BINARY) + " --size 8x8 -o " + folder() +
                             "headless.npy 2>&1",
                         &status),
              "");
    EXPECT_EQ(status, 0);
}

TEST(RenderProgram, DeepEngineTakesOverWhereModeCNoLongerResolves)
{
    // Around 0.3 at 1000 rows mode c resolves a radius of 1e-11 and not 1e-14.
    const std::string view = "--re 0.3 --im 0.0005 --size 1000x1000 --limit 60 --verbose -o " + folder();
    int status = -1;
    std::string out = render(view + "shallow.npy --radius 1e-11", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find(", mode c on "), std::string::npos) << out;
    out = render(view + "deep.npy --radius 1e-14", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find(", deep engine in doubles, reference of "), std::string::npos) << out;
    EXPECT_EQ(out.find("mode c on"), std::string::npos) << out;
    // Forced either way: the double engine refuses as before, the deep one renders a shallow view.
    out = render(view + "a.npy --radius 1e-14 --engine double", &status);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(out.find("vexa_render: the view is deeper than mode c resolves"), 0u) << out;
    EXPECT_EQ(out.find("deep engine"), std::string::npos) << out;
    out = render(view + "forced.npy --radius 1e-11 --engine deep", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find(", deep engine in doubles"), std::string::npos) << out;
    // The explorer's x87 and SSE modes are never swapped for another arithmetic.
    out = render(view + "a.npy --radius 1e-14 --mode x87", &status);
    EXPECT_EQ(status, 2);
    EXPECT_NE(out.find("resolves a radius down to about"), std::string::npos) << out;
    EXPECT_NE(out.find("; the deep engine renders it in mode c\n"), std::string::npos) << out;
    EXPECT_EQ(entriesWith("a.npy"), "");
    // Both engines draw the same picture on a shallow view: one in a thousand pixels may differ where
    // the double engine's rounded corner and steps move a point across a count's edge.
    const NpyCounts a = readNpyCounts(folder() + "shallow.npy"), b = readNpyCounts(folder() + "forced.npy");
    ASSERT_EQ(a.fault, "");
    ASSERT_EQ(b.fault, "");
    int same = 0;
    for (size_t i = 0; i < a.counts.size(); ++i)
        same += a.counts[i] == b.counts[i];
    EXPECT_GE(same, 999000);
}

TEST(RenderProgram, DeepPicturesSayTheirEngineAndStats)
{
    const std::string target = folder() + "tip.png";
    int status = -1;
    const std::string out = render("--re -1.99999999913827 --im 1e-21 --zoom 3e25 --size 64x36 --limit 2000 --stats -o " + target,
                                   &status);
    EXPECT_EQ(status, 0) << out;
    for (const char* line : {"image         64x36, limit 2000, mode deep\n", "\nengine        deep, pixels in doubles",
                             "\nreference     ", "\ntable         ", "\nper pixel     ", "\ninside        ",
                             "\nwall time     "})
        EXPECT_NE(out.find(line), std::string::npos) << line << " in\n" << out;
    const PngImage image = readPngImage(target);
    ASSERT_EQ(image.fault, "");
    EXPECT_NE(image.comment.find("\nMode: c\nEngine: deep\n"), std::string::npos) << image.comment;
    // Read back, the picture's location renders the same counts again with the deep engine.
    EXPECT_EQ(render("--location " + target + " -o " + folder() + "tip1.npy", &status), "");
    EXPECT_EQ(render("--location " + target + " --engine deep -o " + folder() + "tip2.npy", &status), "");
    EXPECT_EQ(readFile(folder() + "tip1.npy"), readFile(folder() + "tip2.npy"));
}

TEST(RenderProgram, DeepFaultsAndNotesComeBeforeAnyWork)
{
    int status = -1;
    // Far more orbit and table than half of any machine this runs on: two billion iterations.
    const std::string out = render("--engine deep --zoom 1e30 --limit 2147483647 --size 8x8 -o " + folder() + "big.png",
                                   &status);
    const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGESIZE);
    if ((double)pages * (double)size > 2e11)
        GTEST_SKIP() << "this machine has memory for the orbit of two billion iterations";
    EXPECT_EQ(status, 2);
    EXPECT_EQ(out.find("vexa_render: the deep engine would need "), 0u) << out;
    EXPECT_NE(out.find(" MiB for its orbit and table at limit 2147483647, more than its limit of "), std::string::npos)
        << out;
    EXPECT_EQ(out.back(), '\n');
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
    EXPECT_EQ(entriesWith("big.png"), "");
    // A centre with fewer digits than the zoom needs is rendered as given, with a note.
    const std::string noted = render("--re 0.3 --im -0.0015 --zoom 1e30 --size 16x9 --limit 100 --verbose -o " +
                                         folder() + "short.png",
                                     &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(noted.find("vexa_render: --re 0.3 stops at digits of 1e-1, where a pixel is about 1e-31: the centre "
                         "is rendered as given, the digits beyond it taken as 0\n"),
              std::string::npos)
        << noted;
    EXPECT_NE(noted.find("vexa_render: --im -0.0015 stops at digits of 1e-4"), std::string::npos) << noted;
}

TEST(RenderProgram, StopSignalsEndTheReferenceOrbitToo)
{
    // An orbit inside the set at zoom 1e3000, twenty million iterations of 10000 bits:
    // hours of MPFR on one core, before any row.
    const std::string target = folder() + "orbit.png";
    writeFile(target, "an older picture");
    const Child child = startRender({"--re", "-0.1", "--im", "0.1", "--zoom", "1e3000", "--size", "8x8", "--limit",
                                     "20000000", "-o", target},
                                    target);
    ASSERT_EQ(entriesWith(".part"), ".orbit.png.part1\n") << "the render never began";
    kill(child.pid, SIGTERM);
    const int status = waitForEnd(child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_EQ(readFile(folder() + "stderr.txt"), "vexa_render: stopped by SIGTERM; '" + target + "' not written\n");
    EXPECT_EQ(readFile(target), "an older picture");
    EXPECT_EQ(entriesWith(".part"), "");
}
