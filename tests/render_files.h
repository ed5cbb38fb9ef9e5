// Reads back what vexa_render writes, without its code: a PNG through
// libpng (its pixels and its Comment text) and a .npy file by the NumPy
// format's own rules.
#pragma once

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gl_support.h"

// Result of readPngImage; when fault is set, the other fields can be left empty or partly filled.
struct PngImage {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;  // row 0 first
    std::string comment;
    std::string fault;  // why it could not be read
};

inline PngImage readPngImage(const std::string& path)
{
    PngImage image;
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) {
        image.fault = "cannot open " + path;
        return image;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng jumps back here on any read error, so the fault is set and the struct and file are
    // still released below.
    if (setjmp(png_jmpbuf(png))) {
        image.fault = "libpng refused " + path;
    } else {
        png_init_io(png, file);
        png_read_info(png, info);
        // Only this layout is accepted, so each row can be read straight into the pixels with no
        // conversion or interlace passes.
        if (png_get_bit_depth(png, info) != 8 || png_get_color_type(png, info) != PNG_COLOR_TYPE_RGB ||
            png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
            image.fault = "not 8-bit RGB without interlace";
        } else {
            image.width = (int)png_get_image_width(png, info);
            image.height = (int)png_get_image_height(png, info);
            image.pixels.resize((size_t)image.width * image.height);
            for (int r = 0; r < image.height; ++r)
                png_read_row(png, (png_bytep)&image.pixels[(size_t)r * image.width], nullptr);
            // Reading to the end also takes in text chunks stored after the image data, so a
            // Comment placed after the pixels is still found.
            png_read_end(png, info);
            png_textp texts = nullptr;
            // Each text chunk keyed "Comment" is copied in turn, so the last one wins.
            const int count = png_get_text(png, info, &texts, nullptr);
            for (int i = 0; i < count; ++i)
                if (strcmp(texts[i].key, "Comment") == 0)
                    image.comment.assign(texts[i].text, texts[i].text_length);
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(file);
    return image;
}

struct NpyCounts {
    int width = 0, height = 0;
    std::vector<int32_t> counts;  // row-major
    std::string fault;
};

// Version 1.0 with the header vexa_render writes: little-endian int32, C order.
inline NpyCounts readNpyCounts(const std::string& path)
{
    NpyCounts out;
    std::string bytes;
    if (FILE* f = fopen(path.c_str(), "rb")) {
        char chunk[65536];
        size_t n;
        while ((n = fread(chunk, 1, sizeof chunk, f)) > 0)
            bytes.append(chunk, n);
        fclose(f);
    }
    // Eight bytes of magic and version 1.0, then the header length as two little-endian bytes at
    // offsets 8 and 9.
    if (bytes.size() < 10 || bytes.compare(0, 8, std::string("\x93NUMPY\x01\x00", 8)) != 0) {
        out.fault = "no NumPy 1.0 magic";
        return out;
    }
    // For example, bytes 0x76 0x00 give 118, and 10 + 118 = 128 puts the data on a 64-byte
    // boundary.
    const size_t headerLength = (unsigned char)bytes[8] | (size_t)(unsigned char)bytes[9] << 8;
    const std::string dict = bytes.substr(10, headerLength);
    // The shape is rows then columns, so height is scanned before width.
    if ((10 + headerLength) % 64 != 0 ||
        sscanf(dict.c_str(), "{'descr': '<i4', 'fortran_order': False, 'shape': (%d, %d), }", &out.height,
               &out.width) != 2 ||
        dict.back() != '\n') {
        out.fault = "header: " + dict;
        return out;
    }
    const size_t cells = (size_t)out.width * out.height;
    // The file must hold exactly one int32 per cell; for 48x27 that is 10 + 118 + 4 * 1296 bytes.
    if (bytes.size() != 10 + headerLength + 4 * cells) {
        out.fault = "size " + std::to_string(bytes.size());
        return out;
    }
    for (size_t i = 0; i < cells; ++i) {
        const unsigned char* b = (const unsigned char*)bytes.data() + 10 + headerLength + 4 * i;
        // The top byte is widened to uint32 first, so shifting it by 24 cannot overflow a signed
        // int.
        out.counts.push_back((int32_t)(b[0] | b[1] << 8 | b[2] << 16 | (uint32_t)b[3] << 24));
    }
    return out;
}
