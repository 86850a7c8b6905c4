/*
 * Encodes pixels as a PNG in memory, writes the bytes to a held temporary and moves that to the
 * first free numbered name. kitSavePngFile runs the whole path: encodePng first, then a
 * PictureFile, which is constructed, written and finished in that order. A step that fails goes
 * through fail, which keeps the reason in why_ and discards an open temporary. handle_ is usable
 * only while open_ is true, and the destructor goes by the same flag.
 */
#include "kit/files/picture_file.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <random>
#include <vector>

#include "kit/files/picture_file_system.h"

namespace {

// temporaryName writes this pair and isTemporaryName looks for it, so a sweep finds leftovers only
// while both use the same two strings.
constexpr const char* temporaryStart = ".Quillo-";
constexpr const char* temporaryEnd = ".partial";

// SDL_image writes the PNG through an SDL_RWops: this one grows a byte vector, so the whole
// file is known before any of it goes to the disk.
struct GrowingBytes {
    std::vector<unsigned char> bytes;
    // Where the next write goes. A seek may put it past the end; the next write then fills the gap
    // with zeros.
    std::size_t at = 0;
};

GrowingBytes& bytesOf(SDL_RWops* ops) {
    return *static_cast<GrowingBytes*>(ops->hidden.unknown.data1);
}

Sint64 SDLCALL bytesSize(SDL_RWops* ops) { return Sint64(bytesOf(ops).bytes.size()); }

Sint64 SDLCALL bytesSeek(SDL_RWops* ops, Sint64 offset, int whence) {
    GrowingBytes& out = bytesOf(ops);
    Sint64 base = 0;
    if (whence == RW_SEEK_CUR) base = Sint64(out.at);
    if (whence == RW_SEEK_END) base = Sint64(out.bytes.size());
    // A target below 0 or beyond Sint64 is refused and the position stays: from base 10, offset
    // -10 gives 0 and -11 gives -1.
    if (offset < -base || offset > std::numeric_limits<Sint64>::max() - base) return -1;
    out.at = std::size_t(base + offset);
    return Sint64(out.at);
}

std::size_t SDLCALL bytesRead(SDL_RWops*, void*, std::size_t, std::size_t) { return 0; }

std::size_t SDLCALL bytesWrite(SDL_RWops* ops, const void* data, std::size_t size,
                               std::size_t count) {
    GrowingBytes& out = bytesOf(ops);
    if (size == 0 || count == 0) return 0;
    // This check and the one on out.at keep the sums from wrapping round, which would leave the
    // vector too small for the copy.
    if (count > std::numeric_limits<std::size_t>::max() / size) return 0;
    const std::size_t length = size * count;
    if (out.at > std::numeric_limits<std::size_t>::max() - length) return 0;
    try {
        // Grows only past the end: with 100 bytes and at = 8, writing 4 replaces bytes 8 to 11 and
        // the size stays 100.
        if (out.bytes.size() < out.at + length) out.bytes.resize(out.at + length);
    } catch (const std::bad_alloc&) {
        // The exception must not pass through the C library that called; the count of 0 reports
        // the failure instead.
        SDL_OutOfMemory();
        return 0;
    }
    std::memcpy(out.bytes.data() + out.at, data, length);
    out.at += length;
    return count;
}

// Nothing to release: the bytes belong to encodePng, which frees the SDL_RWops itself.
int SDLCALL bytesClose(SDL_RWops*) { return 0; }

// The pixels as an RGB PNG in `png`, or false with `why`.
bool encodePng(const COLORREF* pixels, int width, int height, std::vector<unsigned char>& png,
               std::string& why) {
    // XBGR8888 puts red in the low byte, as COLORREF does. SDL only reads the pixels.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<COLORREF*>(pixels), width, height, 32,
                                           width * int(sizeof(COLORREF)), SDL_PIXELFORMAT_XBGR8888);
    SDL_RWops* out = surface != nullptr ? SDL_AllocRW() : nullptr;
    GrowingBytes encoded;
    bool done = false;
    if (out != nullptr) {
        out->type = SDL_RWOPS_UNKNOWN;
        out->size = bytesSize;
        out->seek = bytesSeek;
        out->read = bytesRead;
        out->write = bytesWrite;
        out->close = bytesClose;
        out->hidden.unknown.data1 = &encoded;
        // The 0 leaves the stream unclosed, as it is freed below on success and failure alike.
        done = IMG_SavePNG_RW(surface, out, 0) == 0;
    }
    if (!done) why = SDL_GetError();
    if (why.empty() && !done) why = "The picture could not be encoded";
    if (out != nullptr) SDL_FreeRW(out);
    if (surface != nullptr) SDL_FreeSurface(surface);
    if (done) png = std::move(encoded.bytes);
    return done;
}

bool endsWith(const std::string& text, const char* end) {
    const std::size_t length = std::strlen(end);
    return text.size() >= length && text.compare(text.size() - length, length, end) == 0;
}

}  // namespace

std::string kitNumberedFileName(const std::string& fileName, int attempt) {
    if (attempt < 2) return fileName;
    const std::size_t start = picturefile::nameStart(fileName);
    // rfind searches the whole path: in "a.d/notes" the dot is at 1 and the name starts at 4, so
    // the number goes at the end. "a/.png" likewise becomes "a/.png (2)".
    std::size_t dot = fileName.rfind('.');
    // A dot that begins the name, or one in a folder's name, starts no extension.
    if (dot == std::string::npos || dot <= start) dot = fileName.size();
    return fileName.substr(0, dot) + " (" + std::to_string(attempt) + ")" + fileName.substr(dot);
}

bool picturefile::isTemporaryName(const std::string& name) {
    // Strictly longer, so a name with nothing between the two parts is not taken for a temporary.
    return name.size() > std::strlen(temporaryStart) + std::strlen(temporaryEnd) &&
           name.rfind(temporaryStart, 0) == 0 && endsWith(name, temporaryEnd);
}

bool picturefile::createTemporary(const std::string& folder, Handle& handle, std::string& path,
                                  std::string& why) {
    std::random_device entropy;
    // Only a taken name is tried again, with a fresh number; any other failure ends the loop with
    // the system's reason.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::uint64_t number = (std::uint64_t(entropy()) << 32) ^ entropy();
        path = folder + temporaryName(processNumber(), number);
        const Create made = createHeld(path, handle, why);
        if (made == Create::Made) return true;
        if (made == Create::Failed) return false;
    }
    why = "No temporary name was free";
    return false;
}

std::string picturefile::temporaryName(unsigned long process, std::uint64_t random) {
    // The longest name is 8 + 20 + 1 + 16 + 8 = 53 characters, with a 64-bit process number, so it
    // is never cut short.
    char name[96];
    std::snprintf(name, sizeof name, "%s%lu-%016llx%s", temporaryStart, process,
                  static_cast<unsigned long long>(random), temporaryEnd);
    return name;
}

PictureFile::PictureFile(const std::string& fileName) : fileName_(fileName) {
    const std::size_t start = picturefile::nameStart(fileName);
    // An empty path, or one that ends in a separator such as "a/", names no file. open_ stays
    // false, so write and finish then do nothing.
    if (start == fileName.size()) {
        why_ = "No file name";
        return;
    }
    folder_ = fileName.substr(0, start);
    picturefile::removeUnheldTemporaries(folder_);
    std::string why;
    if (!picturefile::createTemporary(folder_, handle_, temporary_, why)) {
        // createTemporary leaves the last name it tried here even when it fails.
        temporary_.clear();
        fail(why);
        return;
    }
    open_ = true;
}

PictureFile::~PictureFile() {
    if (open_) picturefile::discard(handle_, temporary_);
}

void PictureFile::fail(const std::string& why) {
    // failed() only asks whether why_ is empty, so an empty reason would pass for success.
    why_ = why.empty() ? "The picture could not be written" : why;
    if (open_) picturefile::discard(handle_, temporary_);
    open_ = false;
}

bool PictureFile::write(const void* bytes, std::size_t size) {
    if (!open_) return false;
    std::string why;
    if (picturefile::writeAll(handle_, bytes, size, why)) return true;
    fail(why);
    return false;
}

std::string PictureFile::finish() {
    if (!open_) return {};
    std::string why;
    // The bytes reach the disk before the name does; otherwise a power cut could leave an
    // incomplete file under the picture's name.
    if (!picturefile::flushToDisk(handle_, why)) {
        fail(why);
        return {};
    }
    // The one place a taken name is found out: the move itself refuses it.
    for (int attempt = 1; attempt <= kitPictureNameAttempts; ++attempt) {
        const std::string name = kitNumberedFileName(fileName_, attempt);
        switch (picturefile::moveWithoutReplacing(handle_, temporary_, name, why)) {
            case picturefile::Move::Done:
                picturefile::close(handle_);
                // Keeps the destructor from discarding a finished picture through a closed handle.
                open_ = false;
                // The file is whole under its name whatever comes of this.
                picturefile::flushFolder(folder_);
                return name;
            case picturefile::Move::NameTaken: break;
            case picturefile::Move::Failed: fail(why); return {};
        }
    }
    fail("File exists");
    return {};
}

bool kitSavePngFile(const COLORREF* pixels, int width, int height, const std::string& fileName,
                    std::string& savedAs, std::string& why) {
    std::vector<unsigned char> png;
    // Encoding comes first, so a failure here has not touched the folder.
    if (!encodePng(pixels, width, height, png, why)) return false;
    PictureFile file(fileName);
    if (!file.failed() && file.write(png.data(), png.size())) savedAs = file.finish();
    // One check covers the constructor, write and finish, since each records its failure in the
    // same place.
    if (file.failed()) {
        why = file.why();
        return false;
    }
    return true;
}
