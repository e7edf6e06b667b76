// The Windows binding: one Win32 window drawn with StretchDIBits and the
// default font's text (on the shell's 8-pixel character grid) on the device
// context taken at its creation, the window messages turned
// into the shell's messages, GetOpenFileNameA for the file dialogs and
// MessageBoxA for the boxes. The only file that includes windows.h.
#include "shell/platform/platform.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <cderr.h>
#include <commdlg.h>
#include <mmsystem.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

constexpr const char* WINDOW_CLASS_NAME = "vorpix";

// The window's messages for the shell, oldest first. The window procedure
// fills it, also from inside the modal loops of dialogs and boxes, so it
// is a ring of its own rather than the thread's queue.
constexpr int EVENT_RING_SIZE = 64;

// What was last drawn where, replayed when part of the window has to be
// painted again (uncovered, restored) between two frames.
constexpr int MAX_SHOWN = 64;
constexpr int MAX_SHOWN_TEXT = 128;

enum class ShownKind : uint8_t { image, black, text };

struct ShownRecord {
    ShownKind kind;
    int left, top, right, bottom;
    const uint32_t* pixels;  // image: the caller's pixels, which live as long as the window
    int width, height, pitch;
    char text[MAX_SHOWN_TEXT];
    int length;
};

struct QueuedEvent {
    PlatformEvent event;
    char path[MAX_PATH];  // a dropped file's name
};

struct Win32Record {
    HINSTANCE instance;
    HWND window;
    HDC dc;  // taken at creation, used for every drawing call until the window closes
    bool class_registered;
    bool timer_period_set;
    QueuedEvent ring[EVENT_RING_SIZE];
    int ring_head, ring_count;
    char taken_path[MAX_PATH];  // the path of the last message taken
    // Buttons as the shell last heard of them, and where the pointer was.
    bool left_down, right_down;
    int16_t last_x, last_y;
    ShownRecord shown[MAX_SHOWN];
    int shown_count;
};

Win32Record Win32 = {};

BITMAPINFO image_description(int width, int height) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down: row 0 is the top row
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

QueuedEvent& ring_entry(int i) {
    return Win32.ring[(Win32.ring_head + i) % EVENT_RING_SIZE];
}

void push_event(const PlatformEvent& event, const char* path = nullptr) {
    QueuedEvent* last = Win32.ring_count ? &ring_entry(Win32.ring_count - 1) : nullptr;
    // As in the Win32 queue itself, a run of moves is one message: the latest position.
    if (event.kind == EventKind::mouse_move && last && last->event.kind == EventKind::mouse_move) {
        last->event = event;
        return;
    }
    // Full only if the shell stopped taking messages (clicks on the window
    // while a dialog is open): the newest input is dropped then, but the end
    // of the window and the quit request take the last place.
    if (Win32.ring_count == EVENT_RING_SIZE) {
        if (event.kind != EventKind::quit && event.kind != EventKind::window_destroyed) return;
        --Win32.ring_count;
    }
    QueuedEvent& entry = ring_entry(Win32.ring_count);
    entry.event = event;
    entry.event.path = nullptr;
    entry.path[0] = '\0';
    if (path) {
        std::strncpy(entry.path, path, MAX_PATH - 1);
        entry.path[MAX_PATH - 1] = '\0';
    }
    ++Win32.ring_count;
    switch (event.kind) {
        case EventKind::left_down:
        case EventKind::left_up:
            Win32.left_down = event.kind == EventKind::left_down;
            break;
        case EventKind::right_down:
        case EventKind::right_up:
            Win32.right_down = event.kind == EventKind::right_down;
            break;
        default:
            break;
    }
    if (event.kind != EventKind::key_down && event.kind != EventKind::quit &&
        event.kind != EventKind::window_destroyed) {
        Win32.last_x = event.x;
        Win32.last_y = event.y;
    }
}

PlatformEvent mouse_event_at(EventKind kind, LPARAM lparam) {
    // Client coordinates, each a signed 16-bit number.
    return PlatformEvent{kind, 0, static_cast<int16_t>(LOWORD(lparam)), static_cast<int16_t>(HIWORD(lparam)), 0,
                         nullptr};
}

// A shown rectangle hides whatever was recorded wholly inside it.
void record_shown(const ShownRecord& record) {
    int kept = 0;
    for (int i = 0; i < Win32.shown_count; ++i) {
        const ShownRecord& r = Win32.shown[i];
        const bool covered = r.left >= record.left && r.top >= record.top && r.right <= record.right &&
                             r.bottom <= record.bottom;
        if (!covered) Win32.shown[kept++] = r;
    }
    Win32.shown_count = kept;
    if (Win32.shown_count == MAX_SHOWN) {
        std::memmove(&Win32.shown[0], &Win32.shown[1], sizeof(ShownRecord) * (MAX_SHOWN - 1));
        --Win32.shown_count;
    }
    Win32.shown[Win32.shown_count++] = record;
}

void draw_image(HDC dc, const uint32_t* pixels, int width, int height, int pitch, int x, int y) {
    // The rows are pitch pixels apart: the bitmap is declared that wide and
    // its left width columns are copied, 1:1.
    BITMAPINFO info = image_description(pitch, height);
    StretchDIBits(dc, x, y, width, height, 0, 0, width, height, pixels, &info, DIB_RGB_COLORS, SRCCOPY);
}

void draw_black(HDC dc, int left, int top, int right, int bottom) {
    PatBlt(dc, left, top, right - left, bottom - top, BLACKNESS);
}

// The shell lays text out on a grid of 8 pixels a character (the status
// line right of the name, the key overlay's columns). The context's default
// font is proportional, so each character is placed on that grid: TextOutA
// with per-character advances, which is ExtTextOutA, in the default font and
// colours (nothing is selected into the context), the whole cell painted.
constexpr int TEXT_CELL_WIDTH = 8;

int text_height(HDC dc) {
    TEXTMETRICA metrics = {};
    return GetTextMetricsA(dc, &metrics) ? int(metrics.tmHeight) : 16;
}

struct TextAdvances {
    INT dx[MAX_SHOWN_TEXT];
};

constexpr TextAdvances every_cell_wide() {
    TextAdvances a = {};
    for (INT& d : a.dx) d = TEXT_CELL_WIDTH;
    return a;
}

constexpr TextAdvances TEXT_ADVANCES = every_cell_wide();

void draw_text(HDC dc, int x, int y, const char* text, int length) {
    const int height = text_height(dc);
    // In pieces of at most MAX_SHOWN_TEXT characters, the advances' length.
    for (int start = 0; start < length; start += MAX_SHOWN_TEXT) {
        const int count = length - start < MAX_SHOWN_TEXT ? length - start : MAX_SHOWN_TEXT;
        const int left = x + start * TEXT_CELL_WIDTH;
        const RECT cell = {left, y, left + count * TEXT_CELL_WIDTH, y + height};
        ExtTextOutA(dc, left, y, ETO_OPAQUE, &cell, text + start, UINT(count), TEXT_ADVANCES.dx);
    }
}

void replay_shown(HDC dc) {
    for (int i = 0; i < Win32.shown_count; ++i) {
        const ShownRecord& r = Win32.shown[i];
        switch (r.kind) {
            case ShownKind::image:
                draw_image(dc, r.pixels, r.width, r.height, r.pitch, r.left, r.top);
                break;
            case ShownKind::black:
                draw_black(dc, r.left, r.top, r.right, r.bottom);
                break;
            case ShownKind::text:
                draw_text(dc, r.left, r.top, r.text, r.length);
                break;
        }
    }
}

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_KEYDOWN:
            // The virtual-key code is the shell's key code; auto-repeats act each time.
            push_event(PlatformEvent{EventKind::key_down, static_cast<uint16_t>(wparam), 0, 0, 0, nullptr});
            return 0;
        case WM_SYSKEYDOWN:
            // F10 alone arrives as a system key; with Alt the keys stay the system's (Alt+F4 closes).
            if (wparam == VK_F10 && !(lparam & (1 << 29))) {
                push_event(PlatformEvent{EventKind::key_down, static_cast<uint16_t>(wparam), 0, 0, 0, nullptr});
                return 0;
            }
            break;
        case WM_LBUTTONDOWN:
            push_event(mouse_event_at(EventKind::left_down, lparam));
            break;
        case WM_LBUTTONUP:
            push_event(mouse_event_at(EventKind::left_up, lparam));
            break;
        case WM_RBUTTONDOWN:
            push_event(mouse_event_at(EventKind::right_down, lparam));
            break;
        case WM_RBUTTONUP:
            push_event(mouse_event_at(EventKind::right_up, lparam));
            break;
        case WM_MOUSEMOVE:
            push_event(mouse_event_at(EventKind::mouse_move, lparam));
            break;
        case WM_DROPFILES: {
            // The first file of a drop, where it landed.
            HDROP drop = reinterpret_cast<HDROP>(wparam);
            char name[MAX_PATH] = {};
            POINT at = {};
            DragQueryPoint(drop, &at);
            const UINT length = DragQueryFileA(drop, 0, name, MAX_PATH);
            DragFinish(drop);
            if (length > 0 && length < MAX_PATH) {
                push_event(PlatformEvent{EventKind::file_dropped, 0, static_cast<int16_t>(at.x),
                                         static_cast<int16_t>(at.y), 0, nullptr},
                           name);
            }
            return 0;
        }
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
            if (dc) replay_shown(dc);
            EndPaint(window, &paint);
            return 0;
        }
        case WM_DESTROY:
            if (Win32.dc) ReleaseDC(window, Win32.dc);
            Win32.dc = nullptr;
            push_event(PlatformEvent{EventKind::window_destroyed, 0, 0, 0, 0, nullptr});
            return 0;
        case WM_NCDESTROY:
            Win32.window = nullptr;
            Win32.shown_count = 0;
            break;
        default:
            break;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

// Moves the thread's messages into the ring through the window procedure
// until the shell has one to take or none is left.
void pump_messages() {
    MSG msg;
    while (Win32.ring_count == 0 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            push_event(PlatformEvent{EventKind::quit, 0, 0, 0, static_cast<int32_t>(msg.wParam), nullptr});
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

bool button_is_down(int virtual_key) {
    // The physical buttons: with swapped buttons the left one reports as VK_RBUTTON.
    const bool swapped = GetSystemMetrics(SM_SWAPBUTTON) != 0;
    const int key = swapped ? (virtual_key == VK_LBUTTON ? VK_RBUTTON : VK_LBUTTON) : virtual_key;
    return (GetAsyncKeyState(key) & 0x8000) != 0;
}

// A button release the shell must have before anything queued, at the pointer.
void push_release_first(EventKind kind) {
    POINT at = {Win32.last_x, Win32.last_y};
    if (Win32.window && GetCursorPos(&at)) ScreenToClient(Win32.window, &at);
    if (Win32.ring_count == EVENT_RING_SIZE) --Win32.ring_count;  // the newest gives way
    Win32.ring_head = (Win32.ring_head + EVENT_RING_SIZE - 1) % EVENT_RING_SIZE;
    ++Win32.ring_count;
    QueuedEvent& entry = ring_entry(0);
    entry.event = PlatformEvent{kind, 0, static_cast<int16_t>(at.x), static_cast<int16_t>(at.y), 0, nullptr};
    entry.path[0] = '\0';
    if (kind == EventKind::left_up) Win32.left_down = false;
    if (kind == EventKind::right_up) Win32.right_down = false;
}

// After a modal dialog or box: keys typed into it must not reach the window,
// and a button let go of while it was open (its release went to the dialog)
// is released for the shell too, as the next message, where the pointer is;
// other input keeps its place.
void after_modal() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
    }
    int kept = 0;
    for (int i = 0; i < Win32.ring_count; ++i) {
        if (ring_entry(i).event.kind != EventKind::key_down) ring_entry(kept++) = ring_entry(i);
    }
    Win32.ring_count = kept;
    if (Win32.right_down && !button_is_down(VK_RBUTTON)) push_release_first(EventKind::right_up);
    if (Win32.left_down && !button_is_down(VK_LBUTTON)) push_release_first(EventKind::left_up);
    if (Win32.window) {
        SetForegroundWindow(Win32.window);
        InvalidateRect(Win32.window, nullptr, FALSE);
    }
}

// The filter list GetOpenFileNameA takes: name, pattern, ..., two zeros.
bool build_filter_list(const FileFilter* filters, int filter_count, char* out, size_t out_size) {
    size_t n = 0;
    for (int i = 0; i < filter_count; ++i) {
        for (const char* part : {filters[i].name, filters[i].pattern}) {
            const size_t length = std::strlen(part) + 1;
            if (n + length + 1 > out_size) return false;
            std::memcpy(out + n, part, length);
            n += length;
        }
    }
    if (n + 2 > out_size) return false;
    out[n] = out[n + 1] = '\0';
    return true;
}

}  // namespace

bool platform_screen_size(uint16_t* width, uint16_t* height) {
    *width = static_cast<uint16_t>(GetSystemMetrics(SM_CXSCREEN));
    *height = static_cast<uint16_t>(GetSystemMetrics(SM_CYSCREEN));
    if (*width == 0 || *height == 0) {
        std::fprintf(stderr, "cannot open a window: no screen\n");
        return false;
    }
    return true;
}

bool platform_open_window(int client_width, int client_height, const char* caption) {
    if (Win32.window) return false;
    Win32.instance = GetModuleHandleA(nullptr);
    if (!Win32.class_registered) {
        WNDCLASSA window_class = {};
        window_class.style = 0;
        window_class.lpfnWndProc = window_procedure;
        window_class.hInstance = Win32.instance;
        window_class.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
        window_class.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        // System colour 0 as the brush: (HBRUSH)COLOR_SCROLLBAR, which is no
        // brush at all; nothing is erased, and the window starts black below.
        window_class.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_SCROLLBAR));
        window_class.lpszClassName = WINDOW_CLASS_NAME;
        if (!RegisterClassA(&window_class)) return false;
        Win32.class_registered = true;
    }
    // The outer size for the style the window has, so that its client area
    // is exactly the size asked for: the panel's right edge must be on it.
    constexpr DWORD STYLE = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    RECT rect = {0, 0, client_width, client_height};
    AdjustWindowRect(&rect, STYLE, FALSE);
    Win32.window = CreateWindowExA(0, WINDOW_CLASS_NAME, caption, STYLE, 0, 0, rect.right - rect.left,
                                   rect.bottom - rect.top, nullptr, nullptr, Win32.instance, nullptr);
    if (!Win32.window) return false;
    Win32.dc = GetDC(Win32.window);
    Win32.ring_head = Win32.ring_count = 0;
    Win32.left_down = Win32.right_down = false;
    Win32.shown_count = 0;
    ShowWindow(Win32.window, SW_SHOW);
    DragAcceptFiles(Win32.window, TRUE);
    // Black where no image is shown yet, as on the other desktops; recorded
    // first, so that paints start from it.
    platform_fill_black(0, 0, client_width, client_height);
    // Sleep(2) would otherwise last a whole scheduler tick (about 16 ms).
    Win32.timer_period_set = timeBeginPeriod(1) == TIMERR_NOERROR;
    return true;
}

void* platform_allocate_zeroed(size_t bytes) {
    // Committed pages come zero-filled.
    return VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

void platform_release(void* block) {
    if (!block) return;
    // A paint must never read a released image.
    int kept = 0;
    for (int i = 0; i < Win32.shown_count; ++i) {
        if (Win32.shown[i].pixels != block) Win32.shown[kept++] = Win32.shown[i];
    }
    Win32.shown_count = kept;
    VirtualFree(block, 0, MEM_RELEASE);
}

void platform_show_image(const uint32_t* pixels, int width, int height, int pitch, int x, int y) {
    if (!Win32.dc || !pixels || width <= 0 || height <= 0 || pitch < width) return;
    draw_image(Win32.dc, pixels, width, height, pitch, x, y);
    ShownRecord record = {};
    record.kind = ShownKind::image;
    record.left = x;
    record.top = y;
    record.right = x + width;
    record.bottom = y + height;
    record.pixels = pixels;
    record.width = width;
    record.height = height;
    record.pitch = pitch;
    record_shown(record);
}

void platform_fill_black(int left, int top, int right, int bottom) {
    if (!Win32.dc || left >= right || top >= bottom) return;
    draw_black(Win32.dc, left, top, right, bottom);
    ShownRecord record = {};
    record.kind = ShownKind::black;
    record.left = left;
    record.top = top;
    record.right = right;
    record.bottom = bottom;
    record_shown(record);
}

void platform_print_text(int x, int y, const char* text, int length) {
    if (!Win32.dc || !text || length <= 0) return;
    draw_text(Win32.dc, x, y, text, length);
    ShownRecord record = {};
    record.kind = ShownKind::text;
    record.length = length < MAX_SHOWN_TEXT ? length : MAX_SHOWN_TEXT;
    std::memcpy(record.text, text, size_t(record.length));
    record.left = x;
    record.top = y;
    record.right = x + record.length * TEXT_CELL_WIDTH;
    record.bottom = y + text_height(Win32.dc);
    record_shown(record);
}

bool platform_message_waiting() {
    pump_messages();
    return Win32.ring_count > 0;
}

bool platform_take_message(PlatformEvent* event) {
    pump_messages();
    if (Win32.ring_count == 0) return false;
    const QueuedEvent& entry = ring_entry(0);
    *event = entry.event;
    if (event->kind == EventKind::file_dropped) {
        std::memcpy(Win32.taken_path, entry.path, MAX_PATH);
        event->path = Win32.taken_path;
    }
    Win32.ring_head = (Win32.ring_head + 1) % EVENT_RING_SIZE;
    --Win32.ring_count;
    return true;
}

void platform_post_quit(int code) {
    PostQuitMessage(code);
}

bool platform_wait_message(unsigned timeout_ms) {
    const ULONGLONG deadline = GetTickCount64() + timeout_ms;
    for (;;) {
        // Paints and every message the shell has none for are handled here,
        // so exposed parts of the window are drawn again while the loop waits.
        pump_messages();
        if (Win32.ring_count > 0) return true;
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now), QS_ALLINPUT);
    }
}

uint64_t platform_clock_ms() {
    return GetTickCount64();
}

void platform_offer_file(const char*) {
    // Written files stay where they were written.
}

DialogResult platform_open_file_dialog(const char* start_folder, const FileFilter* filters, int filter_count,
                                       char* path, size_t path_size) {
    char filter_list[1024];
    if (!path || path_size == 0 || !build_filter_list(filters, filter_count, filter_list, sizeof filter_list)) {
        std::fprintf(stderr, "Tessaline: the file dialog cannot take these filters\n");
        return DialogResult::unavailable;
    }
    char chosen[MAX_PATH] = {};
    OPENFILENAMEA dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = nullptr;
    dialog.lpstrFilter = filter_list;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = chosen;
    dialog.nMaxFile = sizeof chosen;
    dialog.lpstrInitialDir = start_folder;
    // The current directory is where "save obj." writes; the dialog must not move it.
    dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
    const bool ok = GetOpenFileNameA(&dialog) != 0;
    // Zero after a cancel; anything else means the dialog could not be shown.
    const DWORD error = ok ? 0 : CommDlgExtendedError();
    after_modal();
    if (!ok && error != 0 && error != FNERR_BUFFERTOOSMALL) {
        std::fprintf(stderr, "Tessaline: the file dialog could not be shown (error 0x%lx)\n",
                     static_cast<unsigned long>(error));
        return DialogResult::unavailable;
    }
    const size_t length = ok ? std::strlen(chosen) : 0;
    if (!ok || length >= path_size) return DialogResult::cancelled;
    std::memcpy(path, chosen, length + 1);
    return DialogResult::chosen;
}

void platform_message_box(const char* text, MessageStyle style) {
    const bool startup = style == MessageStyle::startup_error;
    // No caption: the box's title is the system's own ("Error").
    if (MessageBoxA(startup ? nullptr : Win32.window, text, nullptr, startup ? MB_ICONERROR : MB_OK) == 0) {
        std::fprintf(stderr, "Tessaline: %s\n", text);
    }
    after_modal();
}

void platform_sleep(unsigned milliseconds) {
    Sleep(milliseconds);
}

void platform_request_repaint() {
    if (Win32.window) InvalidateRect(Win32.window, nullptr, FALSE);
}

void platform_close_window() {
    if (Win32.window) {
        if (Win32.dc) ReleaseDC(Win32.window, Win32.dc);
        Win32.dc = nullptr;
        DestroyWindow(Win32.window);
    }
    Win32.window = nullptr;
    // The destruction's own message is not for a shell that asked for it.
    Win32.ring_head = Win32.ring_count = 0;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    if (Win32.timer_period_set) timeEndPeriod(1);
    Win32.timer_period_set = false;
}
