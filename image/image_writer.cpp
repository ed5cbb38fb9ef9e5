// The PNG (through libpng) and NumPy writers. libpng reports a failure by
// jumping back to the setjmp of the call that met it, so each function that
// calls it sets one and keeps no C++ object alive across it.
#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>

#include "image/image.h"
#include "state/app_state.h"

namespace {

// Palette pictures compress best unfiltered: a row filter turns the
// palette's runs and repeats into differences that vary. Encoding a 4096 x
// 4096 boundary view, libpng's default (every filter, level 6) took 2.1 s
// of processor time for 14.6 MB; unfiltered, level 2 took 0.6 s for 10.4 MB,
// level 3 0.8 s for 10.0 MB and level 6 1.3 s for 10.5 MB (README).
constexpr int PngCompressionLevel = 2;
constexpr int PngFilters = PNG_FILTER_NONE;

void onPngError(png_structp png, png_const_charp message)
{
    ImageWriter* writer = (ImageWriter*)png_get_error_ptr(png);
    if (writer->fault.empty())
        writer->fault = errno ? strerror(errno) : message;
    png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp)
{
}

bool writeBytes(ImageWriter* writer, const void* bytes, size_t count)
{
    if (fwrite(bytes, 1, count, writer->file) == count)
        return true;
    writer->fault = strerror(errno);
    return false;
}

bool startPng(ImageWriter* writer, const std::string& comment)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, writer, onPngError, onPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    writer->png = png;
    writer->info = info;
    if (!info) {
        writer->fault = "out of memory";
        return false;
    }
    errno = 0;
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_init_io(png, writer->file);
    png_set_user_limits(png, MaxImageSide, MaxImageSide);
    png_set_compression_level(png, PngCompressionLevel);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PngFilters);
    png_set_IHDR(png, info, (png_uint_32)writer->width, (png_uint_32)writer->height, 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_text text = {};
    text.compression = PNG_TEXT_COMPRESSION_NONE;
    text.key = (png_charp) "Comment";
    text.text = (png_charp)comment.c_str();
    text.text_length = comment.size();
    png_set_text(png, info, &text, 1);
    png_write_info(png, info);
    return true;
}

bool writePngRow(ImageWriter* writer, const int32_t* counts)
{
    uint8_t* out = writer->bytes.data();
    static const uint8_t black[3] = {0, 0, 0};
    for (int k = 0; k < writer->width; ++k) {
        const uint8_t* c = counts[k] < 0 ? black : writer->palette + 3 * (counts[k] % PaletteEntries);
        out[3 * k] = c[0];
        out[3 * k + 1] = c[1];
        out[3 * k + 2] = c[2];
    }
    png_structp png = (png_structp)writer->png;
    errno = 0;
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_write_row(png, out);
    return true;
}

bool finishPng(ImageWriter* writer)
{
    png_structp png = (png_structp)writer->png;
    errno = 0;
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_write_end(png, nullptr);
    return true;
}

bool writeNpyRow(ImageWriter* writer, const int32_t* counts)
{
    uint8_t* out = writer->bytes.data();
    for (int k = 0; k < writer->width; ++k) {  // little-endian on every machine
        const uint32_t v = (uint32_t)counts[k];
        out[4 * k] = (uint8_t)v;
        out[4 * k + 1] = (uint8_t)(v >> 8);
        out[4 * k + 2] = (uint8_t)(v >> 16);
        out[4 * k + 3] = (uint8_t)(v >> 24);
    }
    return writeBytes(writer, out, writer->bytes.size());
}

}  // namespace

std::string npyHeader(int width, int height)
{
    std::string dict = "{'descr': '<i4', 'fortran_order': False, 'shape': (" + std::to_string(height) + ", " +
                       std::to_string(width) + "), }";
    const size_t fixed = 10;  // magic, version and the header's length
    const size_t length = (fixed + dict.size() + 1 + 63) / 64 * 64 - fixed;
    dict.resize(length - 1, ' ');
    dict += '\n';
    std::string header = "\x93NUMPY";
    header += '\x01';
    header += '\x00';
    header += (char)(length & 0xff);
    header += (char)(length >> 8);
    return header + dict;
}

bool startImage(ImageWriter* writer, FILE* file, OutputKind kind, int width, int height,
                const std::string& comment, const uint8_t* palette)
{
    writer->kind = kind;
    writer->file = file;
    writer->width = width;
    writer->height = height;
    writer->palette = palette;
    writer->bytes.assign((size_t)width * (kind == OutputPng ? 3 : 4), 0);
    if (kind == OutputPng)
        return startPng(writer, comment);
    const std::string header = npyHeader(width, height);
    return writeBytes(writer, header.data(), header.size());
}

bool writeImageRow(ImageWriter* writer, const int32_t* counts)
{
    return writer->kind == OutputPng ? writePngRow(writer, counts) : writeNpyRow(writer, counts);
}

bool finishImage(ImageWriter* writer)
{
    return writer->kind == OutputPng ? finishPng(writer) : true;
}

void releaseImage(ImageWriter* writer)
{
    png_structp png = (png_structp)writer->png;
    png_infop info = (png_infop)writer->info;
    if (png)
        png_destroy_write_struct(&png, info ? &info : nullptr);
    writer->png = writer->info = nullptr;
    writer->bytes = std::vector<uint8_t>();
}
