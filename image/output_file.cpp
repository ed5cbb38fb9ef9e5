// Files that appear whole or not at all.
#include <cerrno>
#include <cstring>

#include "image/image.h"
#include "platform/platform.h"

namespace {

// The temporary name: hidden, beside the target, numbered until free.
std::string temporaryName(const std::string& path, int number)
{
    // For "out/a.png" and number 3 this gives "out/.a.png.part3"; a path without a slash gives
    // ".a.png.part3" in the current folder.
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return folder + "." + name + ".part" + std::to_string(number);
}

}  // namespace

bool openOutputFile(const std::string& path, OutputFile* out, std::string* error)
{
    *out = OutputFile();
    out->path = path;
    if (platformIsFolder(path.c_str())) {  // rename would fail only after the whole render
        *error = "cannot write '" + path + "': it is a folder";
        return false;
    }
    // Up to 1000 numbered names are tried. Only EEXIST moves on to the next number; any other
    // error stops the loop, and its errno gives the reason.
    for (int number = 1; number <= 1000; ++number) {
        out->temporaryPath = temporaryName(path, number);
        out->file = fopen(out->temporaryPath.c_str(), "wbx");  // x: never an existing file
        if (out->file)
            return true;
        if (errno != EEXIST)
            break;
    }
    *error = "cannot write '" + path + "': " + strerror(errno);
    out->temporaryPath.clear();
    return false;
}

bool commitOutputFile(OutputFile* out, std::string* error)
{
    const bool synced = platformSyncFile(out->file);
    // The sync's errno is kept because fclose may overwrite it. It is reported when the sync
    // itself failed.
    const int syncError = errno;
    // The file is closed even after a failed sync, so the handle is not held past this call.
    const bool closed = fclose(out->file) == 0;
    out->file = nullptr;
    if (!synced || !closed) {
        *error = "cannot write '" + out->path + "': " + strerror(synced ? errno : syncError);
        discardOutputFile(out);
        return false;
    }
    if (rename(out->temporaryPath.c_str(), out->path.c_str()) != 0) {
        *error = "cannot put '" + out->path + "' in place: " + strerror(errno);
        discardOutputFile(out);
        return false;
    }
    // Clearing the path means that a later discardOutputFile removes nothing now that the file
    // stands under its real name.
    out->temporaryPath.clear();
    return true;
}

void discardOutputFile(OutputFile* out)
{
    if (out->file)
        fclose(out->file);
    out->file = nullptr;
    // An empty path means nothing was opened or the file was already committed.
    if (!out->temporaryPath.empty())
        remove(out->temporaryPath.c_str());
    out->temporaryPath.clear();
}
