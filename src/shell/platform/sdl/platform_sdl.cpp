// The real window-system binding: one SDL2 window drawn through its software
// surface, SDL events translated into the shell's messages, and GTK3 for the
// open-file dialog and the error box. The only file that includes SDL or GTK.
#include "shell/platform/platform.h"

#include "shell/panel_font.h"

#include <SDL.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Win32 virtual-key codes the shell understands, plus the common keys it
// ignores (they still arrive as key presses, as they would on Win32).
constexpr uint16_t VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12,
                   VK_PAUSE = 0x13, VK_CAPITAL = 0x14, VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21,
                   VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27,
                   VK_DOWN = 0x28, VK_INSERT = 0x2D, VK_DELETE = 0x2E, VK_NUMPAD0 = 0x60, VK_MULTIPLY = 0x6A,
                   VK_ADD = 0x6B, VK_SUBTRACT = 0x6D, VK_DECIMAL = 0x6E, VK_DIVIDE = 0x6F, VK_F1 = 0x70,
                   VK_NUMLOCK = 0x90, VK_SCROLL = 0x91, VK_OEM_1 = 0xBA, VK_OEM_PLUS = 0xBB, VK_OEM_COMMA = 0xBC,
                   VK_OEM_MINUS = 0xBD, VK_OEM_PERIOD = 0xBE, VK_OEM_2 = 0xBF, VK_OEM_3 = 0xC0, VK_OEM_4 = 0xDB,
                   VK_OEM_5 = 0xDC, VK_OEM_6 = 0xDD, VK_OEM_7 = 0xDE;

constexpr int GLYPH_WIDTH = 8;
constexpr int GLYPH_HEIGHT = 16;
// Text is drawn into this strip first so that it goes through the same
// format check and clipping as every image.
constexpr int TEXT_STRIP_CHARS = 128;
constexpr uint32_t TEXT_INK = 0x00FFFFFF;
constexpr uint32_t TEXT_PAPER = 0x00000000;

// The file chooser's size when it first appears; it fits a 1024 x 768 screen.
constexpr int FILE_DIALOG_WIDTH = 800;
constexpr int FILE_DIALOG_HEIGHT = 560;

// Rectangles drawn since the last present; flushed together once per frame.
constexpr int MAX_PENDING_RECTS = 16;

constexpr const char* NO_DISPLAY_TEXT = "cannot open a window: no display (set DISPLAY or run under a desktop)";

bool VideoTried = false;
bool VideoReady = false;
bool GtkTried = false;
bool GtkReady = false;
SDL_Window* Window = nullptr;
Uint32 QuitEventType = static_cast<Uint32>(-1);
// Without SDL there is no queue; a quit request still has to come back out.
bool FallbackQuitPosted = false;
int FallbackQuitCode = 0;

// Releases of buttons let go of while a dialog or box was open, delivered
// before anything else in the queue (one per button at most).
PlatformEvent ReleasesAfterModal[2];
int ReleaseAfterModalCount = 0;
// The buttons down, as SDL's events had it, when the last dialog or box
// opened, and when that was.
Uint32 ButtonsBeforeModal = 0;
Uint32 ModalStartTicks = 0;

SDL_Rect PendingRects[MAX_PENDING_RECTS];
int PendingRectCount = 0;

uint32_t TextStrip[GLYPH_HEIGHT * TEXT_STRIP_CHARS * GLYPH_WIDTH];

// Said when the displays the environment names are there but none answers:
// which ones were tried, so the user can see a stale or mistyped name.
void report_unopened_display() {
    const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
    const char* x11 = SDL_getenv("DISPLAY");
    const bool has_wayland = wayland && *wayland, has_x11 = x11 && *x11;
    if (has_wayland && has_x11) {
        std::fprintf(stderr,
                     "cannot open a window: neither the Wayland display \"%s\" nor the X display \"%s\" could be "
                     "opened\n",
                     wayland, x11);
    } else if (has_wayland) {
        std::fprintf(stderr, "cannot open a window: the Wayland display \"%s\" could not be opened\n", wayland);
    } else if (has_x11) {
        std::fprintf(stderr, "cannot open a window: the X display \"%s\" could not be opened\n", x11);
    } else {
        // Only an explicitly named driver gets this far without either.
        std::fprintf(stderr, "%s\n", NO_DISPLAY_TEXT);
    }
}

bool ensure_video() {
    if (VideoTried) return VideoReady;
    VideoTried = true;
    // Software OpenGL presents several times slower than the shared-memory
    // path the plain framebuffer takes.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Closing the window must arrive as the window's own close event, once.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // Only the drivers of a display that is there are tried: SDL would
    // otherwise fall back to drivers that draw nowhere, and a display library
    // asked to connect to nothing prints its own complaints first.
    const char* named_driver = SDL_getenv("SDL_VIDEODRIVER");
    if (!named_driver || !*named_driver) {
        const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
        const char* x11 = SDL_getenv("DISPLAY");
        const bool has_wayland = wayland && *wayland, has_x11 = x11 && *x11;
        if (!has_wayland && !has_x11) {
            std::fprintf(stderr, "%s\n", NO_DISPLAY_TEXT);
            return false;
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, has_wayland && has_x11 ? "wayland,x11" : has_wayland ? "wayland" : "x11");
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        report_unopened_display();
        return false;
    }
    // Without a usable display SDL falls back to drivers that draw nowhere
    // (offscreen, dummy); the program would run invisibly. Only a driver the
    // user named explicitly may be such a one.
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool named = named_driver && *named_driver;
    if (!named && (!driver || (std::strcmp(driver, "x11") != 0 && std::strcmp(driver, "wayland") != 0))) {
        SDL_Quit();
        report_unopened_display();
        return false;
    }
    VideoReady = true;
    QuitEventType = SDL_RegisterEvents(1);
    // Printable keys would otherwise also queue text events.
    SDL_StopTextInput();
    return true;
}

constexpr const char* NO_GTK_TEXT = "Tessaline: GTK could not start; no dialogs";

bool ensure_gtk() {
    if (GtkTried) return GtkReady;
    GtkTried = true;
    // GTK would otherwise switch the number locale, and the object readers'
    // decimal points would stop parsing.
    gtk_disable_setlocale();
    // The program stores no settings; nor should the file chooser on its
    // behalf (and without a session bus it would warn on every change).
    g_setenv("GSETTINGS_BACKEND", "memory", FALSE);
    GtkReady = gtk_init_check(nullptr, nullptr);
    if (!GtkReady) std::fprintf(stderr, "%s\n", NO_GTK_TEXT);
    return GtkReady;
}

SDL_Surface* window_surface() {
    if (!Window) return nullptr;
    return SDL_GetWindowSurface(Window);
}

void present_pending() {
    if (PendingRectCount == 0 || !Window) return;
    SDL_UpdateWindowSurfaceRects(Window, PendingRects, PendingRectCount);
    PendingRectCount = 0;
}

void mark_drawn(const SDL_Rect& rect) {
    if (PendingRectCount == MAX_PENDING_RECTS) present_pending();
    PendingRects[PendingRectCount++] = rect;
}

// Intersects [left, right) x [top, bottom) with the surface; false if empty.
bool clip_to_surface(const SDL_Surface* surface, int left, int top, int right, int bottom, SDL_Rect* out) {
    if (left < 0) left = 0;
    if (top < 0) top = 0;
    if (right > surface->w) right = surface->w;
    if (bottom > surface->h) bottom = surface->h;
    if (left >= right || top >= bottom) return false;
    *out = SDL_Rect{left, top, right - left, bottom - top};
    return true;
}

// Copies a block of 32-bit pixels (bytes blue, green, red, unused) to the
// window surface at (x, y), clipped, and marks it for the next present.
void blit_pixels(const uint32_t* pixels, int width, int height, int pitch, int x, int y) {
    SDL_Surface* surface = window_surface();
    if (!surface || !pixels || width <= 0 || height <= 0) return;
    SDL_Rect dest;
    if (!clip_to_surface(surface, x, y, x + width, y + height, &dest)) return;
    const uint32_t* source = pixels + static_cast<ptrdiff_t>(dest.y - y) * pitch + (dest.x - x);
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    uint8_t* target = static_cast<uint8_t*>(surface->pixels) + static_cast<ptrdiff_t>(dest.y) * surface->pitch +
                      static_cast<ptrdiff_t>(dest.x) * surface->format->BytesPerPixel;
    // Our byte order is the surface's own when it is XRGB8888 or ARGB8888:
    // rows copy straight in. Anything else is converted (the fourth byte is
    // never alpha for us, so the source is declared as XRGB).
    Uint32 format = surface->format->format;
    if (format == SDL_PIXELFORMAT_XRGB8888 || format == SDL_PIXELFORMAT_ARGB8888) {
        for (int row = 0; row < dest.h; ++row) {
            std::memcpy(target + static_cast<ptrdiff_t>(row) * surface->pitch,
                        source + static_cast<ptrdiff_t>(row) * pitch, static_cast<size_t>(dest.w) * 4);
        }
    } else {
        SDL_ConvertPixels(dest.w, dest.h, SDL_PIXELFORMAT_XRGB8888, source, pitch * 4, format, target, surface->pitch);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    mark_drawn(dest);
}

uint16_t virtual_key(SDL_Keycode sym) {
    if (sym >= SDLK_a && sym <= SDLK_z) return static_cast<uint16_t>('A' + (sym - SDLK_a));
    if (sym >= SDLK_0 && sym <= SDLK_9) return static_cast<uint16_t>('0' + (sym - SDLK_0));
    if (sym >= SDLK_F1 && sym <= SDLK_F12) return static_cast<uint16_t>(VK_F1 + (sym - SDLK_F1));
    if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9) return static_cast<uint16_t>(VK_NUMPAD0 + 1 + (sym - SDLK_KP_1));
    switch (sym) {
        case SDLK_BACKSPACE:
            return VK_BACK;
        case SDLK_TAB:
            return VK_TAB;
        case SDLK_RETURN:
            return VK_RETURN;
        case SDLK_KP_ENTER:
            return VK_RETURN;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
            return VK_SHIFT;
        case SDLK_LCTRL:
        case SDLK_RCTRL:
            return VK_CONTROL;
        case SDLK_LALT:
        case SDLK_RALT:
            return VK_MENU;
        case SDLK_PAUSE:
            return VK_PAUSE;
        case SDLK_CAPSLOCK:
            return VK_CAPITAL;
        case SDLK_ESCAPE:
            return VK_ESCAPE;
        case SDLK_SPACE:
            return VK_SPACE;
        case SDLK_PAGEUP:
            return VK_PRIOR;
        case SDLK_PAGEDOWN:
            return VK_NEXT;
        case SDLK_END:
            return VK_END;
        case SDLK_HOME:
            return VK_HOME;
        case SDLK_LEFT:
            return VK_LEFT;
        case SDLK_UP:
            return VK_UP;
        case SDLK_RIGHT:
            return VK_RIGHT;
        case SDLK_DOWN:
            return VK_DOWN;
        case SDLK_INSERT:
            return VK_INSERT;
        case SDLK_DELETE:
            return VK_DELETE;
        case SDLK_KP_0:
            return VK_NUMPAD0;
        case SDLK_KP_MULTIPLY:
            return VK_MULTIPLY;
        case SDLK_KP_PLUS:
            return VK_ADD;
        case SDLK_KP_MINUS:
            return VK_SUBTRACT;
        case SDLK_KP_PERIOD:
            return VK_DECIMAL;
        case SDLK_KP_DIVIDE:
            return VK_DIVIDE;
        case SDLK_NUMLOCKCLEAR:
            return VK_NUMLOCK;
        case SDLK_SCROLLLOCK:
            return VK_SCROLL;
        case SDLK_SEMICOLON:
            return VK_OEM_1;
        case SDLK_EQUALS:
            return VK_OEM_PLUS;
        case SDLK_COMMA:
            return VK_OEM_COMMA;
        case SDLK_MINUS:
            return VK_OEM_MINUS;
        case SDLK_PERIOD:
            return VK_OEM_PERIOD;
        case SDLK_SLASH:
            return VK_OEM_2;
        case SDLK_BACKQUOTE:
            return VK_OEM_3;
        case SDLK_LEFTBRACKET:
            return VK_OEM_4;
        case SDLK_BACKSLASH:
            return VK_OEM_5;
        case SDLK_RIGHTBRACKET:
            return VK_OEM_6;
        case SDLK_QUOTE:
            return VK_OEM_7;
        default:
            return 0;
    }
}

// The shell's message for an SDL event; false for events it has no message
// for (key releases, focus changes, wheel, text ...).
bool translate_event(const SDL_Event& e, PlatformEvent* out) {
    *out = PlatformEvent{EventKind::none, 0, 0, 0, 0, nullptr};
    switch (e.type) {
        case SDL_KEYDOWN: {
            uint16_t key = virtual_key(e.key.keysym.sym);
            if (key == 0) return false;
            out->kind = EventKind::key_down;
            out->key = key;
            return true;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            bool down = e.type == SDL_MOUSEBUTTONDOWN;
            if (e.button.button == SDL_BUTTON_LEFT)
                out->kind = down ? EventKind::left_down : EventKind::left_up;
            else if (e.button.button == SDL_BUTTON_RIGHT)
                out->kind = down ? EventKind::right_down : EventKind::right_up;
            else
                return false;
            out->x = static_cast<int16_t>(e.button.x);
            out->y = static_cast<int16_t>(e.button.y);
            return true;
        }
        case SDL_MOUSEMOTION:
            out->kind = EventKind::mouse_move;
            out->x = static_cast<int16_t>(e.motion.x);
            out->y = static_cast<int16_t>(e.motion.y);
            return true;
        case SDL_WINDOWEVENT:
            if (e.window.event != SDL_WINDOWEVENT_CLOSE) return false;
            out->kind = EventKind::window_destroyed;
            return true;
        // The path belongs to the event; the take keeps it until the next one.
        case SDL_DROPFILE: {
            if (!e.drop.file) return false;
            out->kind = EventKind::file_dropped;
            out->path = e.drop.file;
            int x = 0, y = 0;
            SDL_GetMouseState(&x, &y);  // SDL does not say where a drop landed; the pointer is there
            out->x = static_cast<int16_t>(x);
            out->y = static_cast<int16_t>(y);
            return true;
        }
        // A terminal's interrupt or a termination signal ends the program the
        // way closing the window does.
        case SDL_QUIT:
            out->kind = EventKind::window_destroyed;
            return true;
        default:
            if (e.type == QuitEventType) {
                out->kind = EventKind::quit;
                out->quit_code = e.user.code;
                return true;
            }
            return false;
    }
}

// Events the shell never sees but the binding must act on.
void handle_dropped_event(const SDL_Event& e) {
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED && Window) {
        SDL_UpdateWindowSurface(Window);
    }
    // Dropped text is not a file; its copy is the receiver's to free.
    if (e.type == SDL_DROPTEXT && e.drop.file) SDL_free(e.drop.file);
}

// The path of the last dropped file taken, valid until the next take.
char* DroppedPath = nullptr;

// Leaves the oldest event the shell has a message for at the head of SDL's
// queue and copies it to *head; events before it are dropped.
bool peek_message_event(SDL_Event* head) {
    SDL_PumpEvents();
    while (SDL_PeepEvents(head, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
        PlatformEvent unused;
        if (translate_event(*head, &unused)) return true;
        SDL_PeepEvents(head, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
        handle_dropped_event(*head);
    }
    return false;
}

void before_modal() {
    ButtonsBeforeModal = 0;
    if (!VideoReady) return;
    SDL_PumpEvents();
    ButtonsBeforeModal = SDL_GetMouseState(nullptr, nullptr);
    ModalStartTicks = SDL_GetTicks();
}

struct DroppedRelease {
    Uint8 button;
    Uint32 after_ticks;
};

// SDL_FilterEvents keeps an event when this returns 1.
int keep_unless_dropped_release(void* data, SDL_Event* e) {
    const DroppedRelease* dropped = static_cast<const DroppedRelease*>(data);
    return !(e->type == SDL_MOUSEBUTTONUP && e->button.button == dropped->button &&
             SDL_TICKS_PASSED(e->common.timestamp, dropped->after_ticks + 1));
}

// A button held when the dialog opened and let go of while it was open must
// end its drag, scrolling or panel press: its release is delivered at the
// pointer as the next message, through the window procedure like any other.
// SDL may have seen that release itself (the button's implicit grab sends
// it to our window) or not (another client took the pointer), so a button
// counts as up if SDL's state or the server's says so; a release SDL queued
// during the dialog is dropped, so that it arrives once.
void release_buttons_let_go_during_modal() {
    int x = 0, y = 0, global_x = 0, global_y = 0;
    const Uint32 held = SDL_GetMouseState(&x, &y) & SDL_GetGlobalMouseState(&global_x, &global_y);
    const struct {
        Uint8 button;
        EventKind release;
    } BUTTONS[] = {{SDL_BUTTON_LEFT, EventKind::left_up}, {SDL_BUTTON_RIGHT, EventKind::right_up}};
    for (const auto& b : BUTTONS) {
        const Uint32 mask = SDL_BUTTON(b.button);
        if (!(ButtonsBeforeModal & mask) || (held & mask)) continue;
        bool pending = false;  // from a modal just before (a dialog, then its box)
        for (int i = 0; i < ReleaseAfterModalCount; ++i) pending |= ReleasesAfterModal[i].kind == b.release;
        if (pending) continue;
        DroppedRelease dropped = {b.button, ModalStartTicks};
        SDL_FilterEvents(keep_unless_dropped_release, &dropped);
        ReleasesAfterModal[ReleaseAfterModalCount++] =
            PlatformEvent{b.release, 0, static_cast<int16_t>(x), static_cast<int16_t>(y), 0, nullptr};
    }
    ButtonsBeforeModal = 0;
}

// Keys typed while a dialog had the keyboard must not be replayed to the
// window afterwards (mouse events stay: the window's own, and what the
// buttons did meanwhile), and the window wants the keyboard back.
void after_modal() {
    SDL_PumpEvents();
    // Key presses and releases, text editing and input, keymap changes.
    SDL_FlushEvents(SDL_KEYDOWN, SDL_MOUSEMOTION - 1);
    release_buttons_let_go_during_modal();
    if (Window) {
        SDL_RaiseWindow(Window);
        // Without a window manager nothing else gives the keyboard back.
        SDL_SetWindowInputFocus(Window);
        SDL_UpdateWindowSurface(Window);
    }
}

// GTK's own events (the destroyed dialog's unmap, focus changes) must be
// handled now; no GTK main loop runs between dialogs.
void drain_gtk() {
    while (gtk_events_pending()) gtk_main_iteration();
}

// Without a window manager the keyboard stays with the SDL window unless the
// dialog takes it when it appears.
gboolean focus_when_mapped(GtkWidget* widget, GdkEvent*, gpointer) {
    GdkWindow* gdk_window = gtk_widget_get_window(widget);
    if (gdk_window) gdk_window_focus(gdk_window, GDK_CURRENT_TIME);
    return FALSE;
}

// The chooser sizes itself from its font when it appears (taller than an
// 800-line screen, hiding its buttons), overriding any default size; so the
// size is set once it is mapped.
gboolean size_and_focus_when_mapped(GtkWidget* widget, GdkEvent* event, gpointer data) {
    gtk_window_resize(GTK_WINDOW(widget), FILE_DIALOG_WIDTH, FILE_DIALOG_HEIGHT);
    return focus_when_mapped(widget, event, data);
}

// Open-file filters follow the Win32 convention: case-insensitive, and "*.*"
// means every file, not only names with a dot. GTK's globs are case-sensitive
// and literal, so letters become bracket pairs ("*.3ds" -> "*.[3][dD][sS]").
// Several patterns are separated by ';' ("*.obj;*.ply").
void add_filter_pattern(GtkFileFilter* filter, const char* pattern) {
    if (std::strcmp(pattern, "*.*") == 0) {
        gtk_file_filter_add_pattern(filter, "*");
        return;
    }
    GString* glob = g_string_new(nullptr);
    for (const char* p = pattern;; ++p) {
        if (*p == ';' || *p == '\0') {
            if (glob->len) gtk_file_filter_add_pattern(filter, glob->str);
            g_string_truncate(glob, 0);
            if (*p == '\0') break;
            continue;
        }
        char c = *p;
        if (g_ascii_isalpha(c)) {
            g_string_append_c(glob, '[');
            g_string_append_c(glob, g_ascii_tolower(c));
            g_string_append_c(glob, g_ascii_toupper(c));
            g_string_append_c(glob, ']');
        } else {
            g_string_append_c(glob, c);
        }
    }
    g_string_free(glob, TRUE);
}

bool gtk_message_box(const char* text, MessageStyle style) {
    if (!ensure_gtk()) return false;
    const bool startup = style == MessageStyle::startup_error;
    GtkWidget* dialog = gtk_message_dialog_new(
        nullptr, GTK_DIALOG_MODAL, startup ? GTK_MESSAGE_ERROR : GTK_MESSAGE_OTHER, GTK_BUTTONS_OK, "%s", text);
    if (startup) {
        // GTK 3.24 draws no icon for message types any more; set it ourselves.
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        GtkWidget* icon = gtk_image_new_from_icon_name("dialog-error", GTK_ICON_SIZE_DIALOG);
        gtk_message_dialog_set_image(GTK_MESSAGE_DIALOG(dialog), icon);
        G_GNUC_END_IGNORE_DEPRECATIONS
        gtk_widget_show(icon);
    }
    gtk_window_set_title(GTK_WINDOW(dialog), "Error");
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    g_signal_connect(dialog, "map-event", G_CALLBACK(focus_when_mapped), nullptr);
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    drain_gtk();
    return true;
}

}  // namespace

bool platform_screen_size(uint16_t* width, uint16_t* height) {
    *width = 0;
    *height = 0;
    if (!ensure_video()) return false;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) {
        report_unopened_display();
        return false;
    }
    *width = static_cast<uint16_t>(mode.w);
    *height = static_cast<uint16_t>(mode.h);
    return true;
}

bool platform_open_window(int client_width, int client_height, const char* caption) {
    if (Window || !ensure_video()) return false;
    // Not resizable: every buffer and the layout are fixed for the whole run.
    Window = SDL_CreateWindow(caption, 0, 0, client_width, client_height, SDL_WINDOW_SHOWN);
    if (!Window) {
        std::fprintf(stderr, "Tessaline: no window: %s\n", SDL_GetError());
        return false;
    }
    SDL_Surface* surface = SDL_GetWindowSurface(Window);
    if (!surface) {
        std::fprintf(stderr, "Tessaline: no window surface: %s\n", SDL_GetError());
        SDL_DestroyWindow(Window);
        Window = nullptr;
        return false;
    }
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    SDL_UpdateWindowSurface(Window);
    SDL_StopTextInput();
    return true;
}

void* platform_allocate_zeroed(size_t bytes) {
    return std::calloc(bytes, 1);
}

void platform_release(void* block) {
    std::free(block);
}

void platform_show_image(const uint32_t* pixels, int width, int height, int pitch, int x, int y) {
    blit_pixels(pixels, width, height, pitch, x, y);
}

void platform_fill_black(int left, int top, int right, int bottom) {
    SDL_Surface* surface = window_surface();
    if (!surface) return;
    SDL_Rect rect;
    if (!clip_to_surface(surface, left, top, right, bottom, &rect)) return;
    SDL_FillRect(surface, &rect, SDL_MapRGB(surface->format, 0, 0, 0));
    mark_drawn(rect);
}

void platform_print_text(int x, int y, const char* text, int length) {
    // White ink on a black box, 8 pixels per character, in strips of at most
    // TEXT_STRIP_CHARS characters.
    for (int start = 0; start < length; start += TEXT_STRIP_CHARS) {
        int count = length - start < TEXT_STRIP_CHARS ? length - start : TEXT_STRIP_CHARS;
        int strip_width = count * GLYPH_WIDTH;
        for (int i = 0; i < count; ++i) {
            unsigned c = static_cast<unsigned char>(text[start + i]);
            for (int r = 0; r < GLYPH_HEIGHT; ++r) {
                uint8_t bits = panel_font_row(static_cast<unsigned char>(c), r);
                uint32_t* row = TextStrip + r * strip_width + i * GLYPH_WIDTH;
                for (int k = 0; k < GLYPH_WIDTH; ++k) row[k] = (bits >> k) & 1 ? TEXT_PAPER : TEXT_INK;
            }
        }
        blit_pixels(TextStrip, strip_width, GLYPH_HEIGHT, strip_width, x + start * GLYPH_WIDTH, y);
    }
}

bool platform_message_waiting() {
    if (!VideoReady) return FallbackQuitPosted;
    present_pending();
    if (ReleaseAfterModalCount > 0) return true;
    SDL_Event head;
    return peek_message_event(&head);
}

bool platform_wait_message(unsigned timeout_ms) {
    if (!VideoReady) return FallbackQuitPosted;
    present_pending();
    if (ReleaseAfterModalCount > 0) return true;
    const Uint64 deadline = SDL_GetTicks64() + timeout_ms;
    SDL_Event head;
    for (;;) {
        // Exposures and other events the shell has no message for are handled
        // (and dropped) here, so the window repaints while the loop sleeps.
        if (peek_message_event(&head)) return true;
        const Uint64 now = SDL_GetTicks64();
        if (now >= deadline) return false;
        SDL_WaitEventTimeout(nullptr, static_cast<int>(deadline - now));
    }
}

uint64_t platform_clock_ms() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

void platform_offer_file(const char*) {
    // Written files stay where they were written.
}

bool platform_take_message(PlatformEvent* event) {
    if (!VideoReady) {
        if (!FallbackQuitPosted) return false;
        FallbackQuitPosted = false;
        *event = PlatformEvent{EventKind::quit, 0, 0, 0, FallbackQuitCode, nullptr};
        return true;
    }
    present_pending();
    if (ReleaseAfterModalCount > 0) {
        *event = ReleasesAfterModal[0];
        --ReleaseAfterModalCount;
        for (int i = 0; i < ReleaseAfterModalCount; ++i) ReleasesAfterModal[i] = ReleasesAfterModal[i + 1];
        return true;
    }
    SDL_Event e;
    if (!peek_message_event(&e)) return false;
    SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_free(DroppedPath);
    DroppedPath = nullptr;
    translate_event(e, event);
    if (event->kind == EventKind::file_dropped) DroppedPath = e.drop.file;
    // Like the Win32 queue, a run of mouse moves is one message: the latest
    // position. A click or key after the run keeps its place behind it.
    if (event->kind == EventKind::mouse_move) {
        SDL_Event next;
        while (peek_message_event(&next) && next.type == SDL_MOUSEMOTION) {
            SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
            translate_event(next, event);
        }
    }
    return true;
}

void platform_post_quit(int code) {
    if (!ensure_video() || QuitEventType == static_cast<Uint32>(-1)) {
        FallbackQuitPosted = true;
        FallbackQuitCode = code;
        return;
    }
    SDL_Event e;
    SDL_zero(e);
    e.type = QuitEventType;
    e.user.code = code;
    if (SDL_PushEvent(&e) != 1) {
        FallbackQuitPosted = true;
        FallbackQuitCode = code;
    }
}

DialogResult platform_open_file_dialog(const char* start_folder, const FileFilter* filters, int filter_count,
                                       char* path, size_t path_size) {
    present_pending();
    const bool first_try = !GtkTried;
    if (!ensure_gtk()) {
        // Every dialog that cannot be shown says so, not only the first.
        if (!first_try) std::fprintf(stderr, "%s\n", NO_GTK_TEXT);
        return DialogResult::unavailable;
    }
    before_modal();
    GtkWidget* dialog = gtk_file_chooser_dialog_new("Open", nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
                                                    GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    // Centred again when the size is set at mapping.
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER_ALWAYS);
    // Explicitly, or GTK opens on "Recent" instead of a folder.
    if (start_folder) {
        gtk_file_chooser_set_current_folder(chooser, start_folder);
    } else {
        gchar* here = g_get_current_dir();
        gtk_file_chooser_set_current_folder(chooser, here);
        g_free(here);
    }
    for (int i = 0; i < filter_count; ++i) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, filters[i].name);
        add_filter_pattern(filter, filters[i].pattern);
        gtk_file_chooser_add_filter(chooser, filter);  // the chooser takes the reference
        if (i == 0) gtk_file_chooser_set_filter(chooser, filter);
    }
    g_signal_connect(dialog, "map-event", G_CALLBACK(size_and_focus_when_mapped), nullptr);

    bool chosen = false;
    // Everything but "Open" is a cancel; Escape and closing give DELETE_EVENT.
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        gchar* name = gtk_file_chooser_get_filename(chooser);
        if (name && path && path_size > 0 && std::strlen(name) < path_size) {
            std::memcpy(path, name, std::strlen(name) + 1);
            chosen = true;
        }
        g_free(name);
    }
    gtk_widget_destroy(dialog);
    drain_gtk();
    if (VideoReady) after_modal();
    return chosen ? DialogResult::chosen : DialogResult::cancelled;
}

void platform_message_box(const char* text, MessageStyle style) {
    present_pending();
    before_modal();
    if (!gtk_message_box(text, style)) {
        // Needs the xfonts-base fonts under X. The file messages belong to the
        // window; "Startup failed." has no owner.
        const bool startup = style == MessageStyle::startup_error;
        if (SDL_ShowSimpleMessageBox(startup ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION, "Error", text,
                                     startup ? nullptr : Window) != 0) {
            std::fprintf(stderr, "Tessaline: %s\n", text);
        }
    }
    if (VideoReady) after_modal();
}

void platform_sleep(unsigned milliseconds) {
    present_pending();
    SDL_Delay(milliseconds);
}

void platform_request_repaint() {
    PendingRectCount = 0;
    if (Window) SDL_UpdateWindowSurface(Window);
}

void platform_close_window() {
    PendingRectCount = 0;
    SDL_free(DroppedPath);
    DroppedPath = nullptr;
    ReleaseAfterModalCount = 0;
    if (Window) SDL_DestroyWindow(Window);
    Window = nullptr;
    if (VideoReady) SDL_Quit();
    VideoReady = false;
    VideoTried = false;
    QuitEventType = static_cast<Uint32>(-1);
}
