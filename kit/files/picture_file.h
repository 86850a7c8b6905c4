// Writing picture files so that a file under a picture's name is only ever a whole one. The
// bytes go to a temporary in the same folder, named ".Quillo-<process>-<random>.partial" (a
// leading dot and no picture suffix, so no viewer takes it for a picture); it is flushed to the
// disk, then moved to its name without replacing anything, and the folder is flushed.
//
// A temporary is held by its writer for as long as the writer lives: on POSIX by an flock on it,
// which the system drops when the process ends however it ends; on Windows by the writer's open
// handle, while which nobody else can open the file alone. Each new picture file first removes
// the temporaries of its folder that nobody holds, so what a killed writer left goes at the next
// save, while another running copy's picture in progress is kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/win_types.h"

// How many names a picture tries: its own, then " (2)" up to " (100)".
constexpr int kitPictureNameAttempts = 100;

// The name for the given attempt at saving as `fileName`: the name itself for attempt 1, and
// from attempt 2 on " (attempt)" before the extension of its file name ("a/b.png" gives
// "a/b (2).png", "a.d/notes" gives "a.d/notes (2)").
std::string kitNumberedFileName(const std::string& fileName, int attempt);

// One picture on its way to its file.
class PictureFile {
public:
    // Removes the temporaries that no writer holds in the folder of `fileName`, then makes a new
    // one there; failed() tells whether that worked.
    explicit PictureFile(const std::string& fileName);
    // A picture not finished leaves nothing: its temporary is removed.
    ~PictureFile();
    PictureFile(const PictureFile&) = delete;
    PictureFile& operator=(const PictureFile&) = delete;

    // Whether a step failed; why() then says what went wrong, in plain words, and the temporary
    // is gone.
    bool failed() const { return !why_.empty(); }
    const std::string& why() const { return why_; }
    // The temporary's path (empty when none could be made).
    const std::string& temporaryPath() const { return temporary_; }

    // Appends the bytes to the temporary. False on failure.
    bool write(const void* bytes, std::size_t size);
    // Flushes the temporary to the disk and moves it to the first of the numbered names (from
    // attempt 1 up to kitPictureNameAttempts) that is free at the moment of the move, never over
    // a file or folder that is there; then flushes the folder. The name taken, or empty on
    // failure (why() says; "File exists" when every name was taken), when nothing is left under
    // any of the names nor as a temporary.
    std::string finish();

private:
    void fail(const std::string& why);

    std::string fileName_;
    std::string folder_;
    std::string temporary_;
    std::intptr_t handle_ = -1;
    bool open_ = false;
    std::string why_;
};

// The pixels (width x height COLORREFs, rows top to bottom) encoded as an RGB PNG and written as
// a PictureFile under `fileName` or the next free numbered name. True with the name taken in
// `savedAs`, or false with `why`.
bool kitSavePngFile(const COLORREF* pixels, int width, int height, const std::string& fileName,
                    std::string& savedAs, std::string& why);
