// The files vexa_render writes: a PNG of the counts through the palette, or
// the counts themselves as a NumPy array; each written row by row as the
// rows come, and kept under a temporary name beside its own until complete.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "request/request.h"

// A file that appears under its name only when whole: written beside it
// under a hidden temporary name, synced, then renamed over it, so that an
// older file of that name stays intact until then.
struct OutputFile {
    std::string path, temporaryPath;
    FILE* file = nullptr;
};
// Creates the temporary file; false, with the reason, where the folder is
// missing or cannot be written.
bool openOutputFile(const std::string& path, OutputFile* out, std::string* error);
bool commitOutputFile(OutputFile* out, std::string* error);
// Closes and removes the temporary file, leaving any older file alone.
void discardOutputFile(OutputFile* out);

struct ImageWriter {
    OutputKind kind = OutputPng;
    FILE* file = nullptr;
    int width = 0, height = 0;
    const uint8_t* palette = nullptr;  // PaletteEntries RGB triples
    std::vector<uint8_t> bytes;        // one row as written
    void* png = nullptr;               // libpng's write and info structures
    void* info = nullptr;
    std::string fault;                 // the first failure, for the error line
};

// Writes the file's header: for a PNG its comment text too. The PNG takes
// count n in the colour of palette entry n mod PaletteEntries, -1 black.
bool startImage(ImageWriter* writer, FILE* file, OutputKind kind, int width, int height,
                const std::string& comment, const uint8_t* palette);
bool writeImageRow(ImageWriter* writer, const int32_t* counts);
bool finishImage(ImageWriter* writer);
// Releases what the writer holds, after finishing or after a failure.
void releaseImage(ImageWriter* writer);

// The NumPy header for counts of shape (height, width): version 1.0, 32-bit
// little-endian integers, padded so that the data start on 64 bytes.
std::string npyHeader(int width, int height);

// Whether `bytes` start with the PNG signature; and the Comment text of a
// PNG file, false with the reason where it cannot be read or has none.
bool isPng(const std::string& bytes);
bool readPngComment(const std::string& path, std::string* comment, std::string* error);
