// The location a PNG of vexa_render keeps in its Comment text, read back
// with libpng.
#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>

#include "image/image.h"

namespace {

void onReadError(png_structp png, png_const_charp message)
{
    // The error pointer is the fault string given at creation, so libpng's message reaches the
    // caller of readComment.
    std::string* fault = (std::string*)png_get_error_ptr(png);
    *fault = message;
    png_longjmp(png, 1);
}

void onReadWarning(png_structp, png_const_charp)
{
}

// Reads up to the image data and copies the Comment text; false on a fault.
bool readComment(FILE* file, std::string* fault, std::string* comment)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, fault, onReadError, onReadWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // The flag is volatile so that its value is still valid after libpng's longjmp back to the
    // setjmp.
    volatile bool found = false;  // kept across libpng's jump back
    if (!info) {
        *fault = "out of memory";
    } else if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        // png_read_info stops at the image data, so only text chunks placed before it are seen.
        png_read_info(png, info);
        png_textp texts = nullptr;
        const int count = png_get_text(png, info, &texts, nullptr);
        // The first Comment key wins, and any later ones are ignored.
        for (int i = 0; i < count && !found; ++i)
            if (strcmp(texts[i].key, "Comment") == 0) {
                comment->assign(texts[i].text, texts[i].text_length);
                found = true;
            }
        if (!found)
            *fault = "it has no Comment text with a location";
    }
    // This runs on both paths, after a jump too, because png and info were set before the setjmp.
    if (png)
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return found;
}

}  // namespace

bool isPng(const std::string& bytes)
{
    // Input shorter than the 8-byte signature is never taken as a PNG.
    return bytes.size() >= 8 && png_sig_cmp((png_const_bytep)bytes.data(), 0, 8) == 0;
}

bool readPngComment(const std::string& path, std::string* comment, std::string* error)
{
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) {
        *error = "cannot read location file '" + path + "': " + strerror(errno);
        return false;
    }
    std::string fault;
    const bool found = readComment(file, &fault, comment);
    fclose(file);
    if (!found)
        *error = "cannot read a location from '" + path + "': " + fault;
    return found;
}
