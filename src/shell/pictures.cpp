/*
 * Saves the current view or a freshly drawn gallery sheet as a numbered PNG and tells the user the
 * outcome in the status line. Both entry points hand their pixels to write_picture, which asks
 * next_free_picture_name for a name, writes the file, offers it to the platform and builds the
 * message. Failures end in a status text and a plain return, so callers have nothing to check.
 */
#include "shell/pictures.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "formats/png_image.h"
#include "pipeline/view.h"
#include "shell/gallery.h"
#include "shell/platform/platform.h"
#include "shell/status_line.h"

namespace {

bool name_taken(const char* name) {
    struct stat info;
    // Anything there, even what cannot be read, keeps its name.
    return stat(name, &info) == 0 || errno != ENOENT;
}

// Writes the image under the next free name and says so, or why not; with
// started, how long it took since then.
void write_picture(const char* prefix, const uint32_t* pixels, int width, int height,
                   const std::chrono::steady_clock::time_point* started) {
    char name[64], text[STATUS_TEXT_SIZE];
    if (!next_free_picture_name(prefix, name, sizeof name)) {
        std::snprintf(text, sizeof text, "cannot write %s%04d.png: all %d numbers are taken", prefix,
                      PICTURE_NUMBER_MAX, PICTURE_NUMBER_MAX);
        show_status(text);
        return;
    }
    if (!write_png_image(name, pixels, width, height, false)) {
        std::snprintf(text, sizeof text, "cannot write %s: %s", name, std::strerror(errno));
        show_status(text);
        return;
    }
    platform_offer_file(name);
    char after[48] = "";
    if (started) {
        // The span runs from before the gallery was drawn, so it covers drawing, the name search
        // and writing the file.
        const auto took = std::chrono::steady_clock::now() - *started;
        std::snprintf(after, sizeof after, " in %.0f ms", std::chrono::duration<double, std::milli>(took).count());
    }
    std::snprintf(text, sizeof text, "wrote %s%s", name, after);
    show_status(text);
}

}  // namespace

// Tries the numbers upwards from 1, so gaps are filled first: with 0001 and 0003 present the
// result is 0002. After a false return, name still holds the last number tried.
bool next_free_picture_name(const char* prefix, char* name, int size) {
    for (int n = 1; n <= PICTURE_NUMBER_MAX; ++n) {
        std::snprintf(name, size_t(size), "%s%04d.png", prefix, n);
        if (!name_taken(name)) return true;
    }
    return false;
}

void write_view_picture() {
    write_picture(VIEW_PICTURE_PREFIX, ColorBuffer, RenderWidth, RenderHeight, nullptr);
}

void write_gallery_picture() {
    const auto start = std::chrono::steady_clock::now();
    GallerySheet sheet;
    if (!render_current_gallery(sheet)) {
        show_status("cannot draw the gallery: out of memory");
        return;
    }
    write_picture(GALLERY_PICTURE_PREFIX, sheet.pixels.data(), sheet.width, sheet.height, &start);
}
