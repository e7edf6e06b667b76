// tessaline-bench: renders frames headlessly per draw model and prints how
// long render_frame takes, so techniques can be compared on one machine.
#include <emmintrin.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "editing/subdivision.h"
#include "formats/object_reader.h"
#include "formats/png_image.h"
#include "maps/lights.h"
#include "maps/random.h"
#include "maps/textures.h"
#include "math/kernels.h"
#include "mesh/builtin_objects.h"
#include "mesh/derived.h"
#include "mesh/mesh.h"
#include "pipeline/coverage.h"
#include "pipeline/draw_models.h"
#include "pipeline/frame.h"
#include "pipeline/view.h"
#include "peer_mesh.h"
#include "plot.h"
#include "shell/gallery.h"
#include "shell/object_file.h"
#include "shell/panel.h"
#include "shell/platform/headless/headless.h"
#include "shell/shell.h"
#include "surfaces/profile.h"
#include "surfaces/surfaces.h"
#include "uv_sphere.h"

namespace {

const char USAGE[] =
    "usage: tessaline-bench [--screen WxH] [--object heart|tetra|rs|pipe|rsp|sphere:N|PATH] [--model N,N,...|all]\n"
    "                       [--frames N] [--warmup N] [--angles X,Y,Z] [--blur] [--seed N]\n"
    "                       [--subdivide N] [--png FILE] [--csv] [--sweep] [--write-mesh FILE] [--plot FILE.svg]\n"
    "                       [--help]\n"
    "       tessaline-bench --gallery FILE.png [--screen WxH] [--object heart|tetra|rs|pipe|rsp|PATH]\n"
    "                       [--angles X,Y,Z] [--seed N]\n";

// The gallery's tiles are views of this screen (320 x 240 each) unless --screen says otherwise.
constexpr int GALLERY_SCREEN_WIDTH = GALLERY_TILE_WIDTH + 400;
constexpr int GALLERY_SCREEN_HEIGHT = GALLERY_TILE_HEIGHT + 100;

struct BenchOptions {
    int screen_width = 1920, screen_height = 1080;
    std::string object = "heart";
    std::vector<int> models;
    int frames = 200, warmup = 20;
    int angles[3] = {0, 0, 0};
    int subdivisions = 0;
    bool blur = false;
    bool seeded = false;
    unsigned seed = 0;
    std::string png;
    bool csv = false;
    std::string gallery;
    bool sweep = false;
    std::string peer_mesh;  // --write-mesh: the object for the peer programs
    std::string plot;       // --plot: the medians as an SVG chart
    bool all_models = true;  // every built model (--model all, or no --model)
};

[[noreturn]] void usage_error(const char* why) {
    std::fprintf(stderr, "tessaline-bench: %s\n%s", why, USAGE);
    std::exit(2);
}

bool parse_int(const std::string& s, long lo, long hi, int* out) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    *out = int(v);
    return true;
}

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = s.find(sep, start);
        parts.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

// Every draw model whose technique is built, in table order.
std::vector<int> built_models() {
    std::vector<int> models;
    for (const DrawModel& m : DrawModels) {
        if (m.draw_faces) models.push_back(m.number);
    }
    return models;
}

BenchOptions parse_options(int argc, char** argv) {
    BenchOptions o;
    bool screen_given = false, object_given = false;
    // Options that only make sense for timed runs; the gallery draws one frame of every model.
    std::string timing_option;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage_error(("missing value after " + arg).c_str());
            return argv[++i];
        };
        if (arg == "--model" || arg == "--frames" || arg == "--warmup" || arg == "--blur" || arg == "--png" ||
            arg == "--csv" || arg == "--plot") {
            timing_option = arg;
        }
        if (arg == "--help" || arg == "-h") {
            std::printf("%s", USAGE);
            std::exit(0);
        } else if (arg == "--screen") {
            screen_given = true;
            const std::vector<std::string> wh = split(value(), 'x');
            if (wh.size() != 2 || !parse_int(wh[0], 401, 32767, &o.screen_width) ||
                !parse_int(wh[1], 101, 32767, &o.screen_height)) {
                usage_error("--screen takes WxH with W > 400 and H > 100");
            }
        } else if (arg == "--object") {
            o.object = value();
            object_given = true;
        } else if (arg == "--model") {
            const std::string v = value();
            o.models.clear();
            o.all_models = v == "all";
            if (v == "all") {
                o.models = built_models();
            } else {
                for (const std::string& part : split(v, ',')) {
                    int m;
                    if (!parse_int(part, 0, 14, &m)) usage_error("--model takes numbers 0..14 or all");
                    if (!draw_model_built(m)) usage_error(("draw model " + part + " is not available yet").c_str());
                    o.models.push_back(m);
                }
            }
        } else if (arg == "--frames") {
            if (!parse_int(value(), 1, 1000000, &o.frames)) usage_error("--frames takes a positive number");
        } else if (arg == "--warmup") {
            if (!parse_int(value(), 0, 1000000, &o.warmup)) usage_error("--warmup takes a number >= 0");
        } else if (arg == "--angles") {
            const std::vector<std::string> xyz = split(value(), ',');
            if (xyz.size() != 3) usage_error("--angles takes X,Y,Z");
            for (int k = 0; k < 3; ++k) {
                if (!parse_int(xyz[k], 0, 255, &o.angles[k])) usage_error("--angles take counters 0..255");
            }
        } else if (arg == "--subdivide") {
            if (!parse_int(value(), 0, 64, &o.subdivisions)) usage_error("--subdivide takes a number 0..64");
        } else if (arg == "--blur") {
            o.blur = true;
        } else if (arg == "--seed") {
            int s;
            if (!parse_int(value(), 0, 65535, &s)) usage_error("--seed takes 0..65535");
            o.seeded = true;
            o.seed = unsigned(s);
        } else if (arg == "--plot") {
            o.plot = value();
        } else if (arg == "--png") {
            o.png = value();
        } else if (arg == "--csv") {
            o.csv = true;
        } else if (arg == "--sweep") {
            o.sweep = true;
        } else if (arg == "--write-mesh") {
            o.peer_mesh = value();
        } else if (arg == "--gallery") {
            o.gallery = value();
        } else {
            usage_error(("unknown argument " + arg).c_str());
        }
    }
    if (o.sweep && (object_given || !o.png.empty() || !o.gallery.empty() || o.subdivisions > 0 || !o.peer_mesh.empty())) {
        usage_error("--sweep draws its own spheres and takes no --object, --png, --gallery, --subdivide or --write-mesh");
    }
    if (!o.gallery.empty()) {
        if (!timing_option.empty())
            usage_error(("--gallery draws every model once and takes no " + timing_option).c_str());
        if (!screen_given) {
            o.screen_width = GALLERY_SCREEN_WIDTH;
            o.screen_height = GALLERY_SCREEN_HEIGHT;
        }
    }
    if (o.models.empty()) {
        o.models = built_models();
    }
    return o;
}

// The procedural objects by their bench names and "cur object" values.
struct BenchSurface {
    const char* name;
    uint8_t object;
};
constexpr BenchSurface BENCH_SURFACES[] = {
    {"rs", OBJECT_REVOLUTION}, {"pipe", OBJECT_PIPE}, {"rsp", OBJECT_TUBE_AND_REVOLUTION}};

// The "cur object" value of a procedural object's name, 0 for any other.
uint8_t surface_object(const std::string& name) {
    for (const BenchSurface& s : BENCH_SURFACES) {
        if (name == s.name) return s.object;
    }
    return 0;
}

// The "cur object" value a frame sees: the surface's own, the heart's for
// every other object (nothing but the segment outline depends on it).
uint8_t shown_object(const BenchOptions& o) {
    const uint8_t surface = surface_object(o.object);
    return surface ? surface : 1;
}

// The objects the program itself builds later, not at start-up: the
// surfaces and the bench's own spheres.
bool load_object(const std::string& name) {
    if (const uint8_t object = surface_object(name)) {
        // As the selection in the program does: the one allocation for all
        // three surfaces, the editor drawn, the object generated.
        allocate_surface_arrays();
        return rebuild_surface(object, PROJECTION_XY);
    }
    int triangles;
    return parse_int(name.substr(7), 8, UINT16_MAX, &triangles) && load_uv_sphere(sphere_grid(triangles));
}

std::string png_name(const std::string& base, int model, bool several) {
    if (!several) return base;
    const size_t dot = base.rfind('.');
    std::string name = base;
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "-%d", model);
    name.insert(dot == std::string::npos ? name.size() : dot, suffix);
    return name;
}

double percentile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    const size_t at = std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5));
    return v[at];
}

double elapsed_ms(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

struct Measurement {
    double median_ms, p90_ms;
    size_t covered;  // pixels drawn in the last frame
    size_t rows;     // rows its triangles spanned (scan_rows)
};

// Million pixels drawn per second of render_frame.
double mpix_per_second(const Measurement& m) {
    return ::mpix_per_second(m.covered, m.median_ms);
}

// Frames of one draw model turning about y from the chosen angles, as the
// frame loop turns the object with "rotary" at "y".
Measurement measure_model(int model, const BenchOptions& o) {
    FrameSettings = {uint8_t(model), uint8_t(o.blur ? 0 : 1), shown_object(o), 0, segment_vertex_count};
    AngleX = o.angles[0];
    AngleY = o.angles[1];
    AngleZ = o.angles[2];
    // Only the clear color: what the frame clear keeps track of stays true.
    std::fill_n(ColorBuffer, size_t(RenderWidth) * RenderHeight, 0u);
    std::vector<double> times(size_t(o.frames));
    for (int i = 0; i < o.warmup + o.frames; ++i) {
        const auto start = std::chrono::steady_clock::now();
        render_frame();
        const double ms = elapsed_ms(start);
        if (i >= o.warmup) times[size_t(i - o.warmup)] = ms;
        AngleY = (AngleY + 1) % 256;
    }
    return {percentile(times, 0.5), percentile(times, 0.9), covered_pixels(), scan_rows()};
}

// A plain fill with non-temporal stores: the memory floor of a clear.
void stream_fill(uint32_t* p, size_t n, uint32_t value) {
    size_t i = 0;
    for (; i < n && (reinterpret_cast<uintptr_t>(p + i) & 15) != 0; ++i) p[i] = value;
    const __m128i v = _mm_set1_epi32(int(value));
    for (; i + 4 <= n; i += 4) _mm_stream_si128(reinterpret_cast<__m128i*>(p + i), v);
    for (; i < n; ++i) p[i] = value;
    _mm_sfence();
}

// render_frame's clear (draw model 2, no blur) against the non-temporal
// fill of the same bytes, medians over the timed frames.
void report_clear_floor(const BenchOptions& o) {
    FrameSettings = {MODEL_GOURAUD, 1, 1, 0, 0};
    const size_t pixels = size_t(RenderWidth) * RenderHeight;
    std::vector<double> clear(size_t(o.frames)), floor(size_t(o.frames));
    for (int i = 0; i < o.warmup + o.frames; ++i) {
        // The whole clear, as after any write the frame did not make.
        invalidate_frame_clear();
        auto start = std::chrono::steady_clock::now();
        clear_frame_buffers();
        const double clear_ms = elapsed_ms(start);
        start = std::chrono::steady_clock::now();
        stream_fill(ColorBuffer, pixels, 0u);
        stream_fill(reinterpret_cast<uint32_t*>(DepthBuffer), pixels, uint32_t(DEPTH_CLEAR_FIXED));
        const double floor_ms = elapsed_ms(start);
        if (i >= o.warmup) {
            clear[size_t(i - o.warmup)] = clear_ms;
            floor[size_t(i - o.warmup)] = floor_ms;
        }
    }
    const double c = percentile(clear, 0.5), f = percentile(floor, 0.5);
    std::printf("clear of color and depth (%zu bytes): %.3f ms, non-temporal fill of the same bytes %.3f ms (%.2f x)\n",
                pixels * 8, c, f, f > 0 ? c / f : 0.0);
}

// The progress line on standard error of the runs that measure every model
// or sweep: shown once a run has taken longer than a second, then after every
// measurement, and ended with a newline.
struct Progress {
    bool enabled;
    int total;
    int done = 0;
    bool shown = false;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();

    void step(int model, const char* view) {
        ++done;
        if (!enabled || elapsed_ms(start) < 1000.0) return;
        std::fprintf(stderr, "\rtessaline-bench: %d of %d measured (model %d%s%s), %.0f s", done, total, model,
                     view ? ", " : "", view ? view : "", elapsed_ms(start) / 1000.0);
        std::fflush(stderr);
        shown = true;
    }
    // Before a table row on standard output, which may be the same terminal.
    void clear() {
        if (shown) std::fprintf(stderr, "\r%*s\r", 72, "");
    }
    void finish() {
        if (shown) std::fprintf(stderr, "\n");
        shown = false;
    }
};

// Writes the chart; false (and says so) when the file cannot be written.
bool write_plot(const std::string& path, const std::string& svg) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    bool written = f && std::fwrite(svg.data(), 1, svg.size(), f) == svg.size();
    if (f) written = std::fclose(f) == 0 && written;
    if (!written) {
        std::fprintf(stderr, "tessaline-bench: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
    }
    return written;
}

bool use_view(int view_width, int view_height) {
    release_view_buffers();
    headless_reset(uint16_t(view_width + 400), uint16_t(view_height + 100));
    return set_view_geometry(uint16_t(view_width + 400), uint16_t(view_height + 100)) && allocate_view_buffers();
}

// Spheres of three sizes in views of a quarter, a half and all of the
// chosen view's area, every chosen draw model in each.
int run_sweep(const BenchOptions& o) {
    const int full_width = RenderWidth, full_height = RenderHeight;
    const struct {
        const char* name;
        int width, height;
    } views[] = {
        {"quarter", full_width / 2, full_height / 2},
        {"half", int(std::lround(full_width / std::sqrt(2.0))), int(std::lround(full_height / std::sqrt(2.0)))},
        {"full", full_width, full_height},
    };
    const int TRIANGLES[] = {2048, 16384, 65520};
    struct Row {
        int model;
        const char* view;
        int width, height, faces;
        Measurement m;
    };
    std::vector<Row> rows;
    Progress progress{true, int(std::size(views) * std::size(TRIANGLES) * o.models.size())};
    for (const auto& view : views) {
        if (!use_view(view.width, view.height)) {
            std::fprintf(stderr, "tessaline-bench: %s\n", STARTUP_FAILED_TEXT);
            return 1;
        }
        for (const int triangles : TRIANGLES) {
            load_uv_sphere(sphere_grid(triangles));
            refresh_derived_geometry(PROJECTION_XY);
            for (const int model : o.models) {
                rows.push_back({model, view.name, view.width, view.height, Mesh.face_count, measure_model(model, o)});
                progress.step(model, view.name);
            }
        }
    }
    progress.finish();
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.model < b.model; });
    if (o.csv) {
        std::printf("model,name,faces,view,width,height,covered_pixels,median_ms,p90_ms,mpix_per_s,scan_rows\n");
    } else {
        std::printf("sweep: UV spheres, %d frames after %d warm-up frames each\n", o.frames, o.warmup);
        std::printf("%5s  %-36s  %6s  %-7s  %9s  %10s  %9s  %9s  %8s  %9s\n", "model", "name", "faces", "view", "size",
                    "covered px", "median ms", "p90 ms", "Mpix/s", "scan rows");
    }
    for (const Row& r : rows) {
        std::string name = DrawModels[r.model].name;
        name.erase(name.find_last_not_of(' ') + 1);
        char size[24];
        std::snprintf(size, sizeof size, "%dx%d", r.width, r.height);
        if (o.csv) {
            std::printf("%d,\"%s\",%d,%s,%d,%d,%zu,%.3f,%.3f,%.1f,%zu\n", r.model, name.c_str(), r.faces, r.view,
                        r.width, r.height, r.m.covered, r.m.median_ms, r.m.p90_ms, mpix_per_second(r.m), r.m.rows);
        } else {
            std::printf("%5d  %-36s  %6d  %-7s  %9s  %10zu  %9.3f  %9.3f  %8.1f  %9zu\n", r.model, name.c_str(), r.faces,
                        r.view, size, r.m.covered, r.m.median_ms, r.m.p90_ms, mpix_per_second(r.m), r.m.rows);
        }
    }
    if (!o.plot.empty()) {
        std::vector<PlotSweepPoint> points;
        for (const Row& r : rows) points.push_back({r.model, r.view, r.faces, r.m.covered, r.m.median_ms});
        char title[160];
        std::snprintf(title, sizeof title, "tessaline-bench --sweep: UV spheres, median of %d frames", o.frames);
        if (!write_plot(o.plot, sweep_plot_svg(title, points))) return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const BenchOptions o = parse_options(argc, argv);

    headless_reset(uint16_t(o.screen_width), uint16_t(o.screen_height));
    headless_set_recording(false);
    reset_panel();
    reset_lights();
    ShadowPlane = SHADOW_PLANE_INITIAL;
    // The program's own start-up, with the object named here instead of the
    // dialog's. With --seed the generator starts where the program seeds it,
    // so the control points and the bumps are the program's for that seed.
    // Objects the program cannot open at start-up (the surfaces, the spheres)
    // replace the heart afterwards; none of them draws from the generator.
    StartUpPlan plan = {StartObject::file, o.object.c_str(), o.seeded, uint16_t(o.seed)};
    const bool built_in = surface_object(o.object) != 0 || o.object.rfind("sphere:", 0) == 0;
    if (o.object == "heart" || built_in) plan.object = StartObject::heart;
    if (o.object == "tetra") plan.object = StartObject::tetrahedron;
    const auto start_up_start = std::chrono::steady_clock::now();
    const bool started = start_up_sequence(plan);
    // Everything the program does between the dialog and its first frame:
    // buffers, object, canonical form, maps, panel.
    const double start_up_ms = elapsed_ms(start_up_start);
    if (!started) {
        // What the program would have shown in its message box.
        const char* why = Headless.message_boxes.empty() ? STARTUP_FAILED_TEXT : Headless.message_boxes.back().c_str();
        std::fprintf(stderr, "tessaline-bench: %s: %s\n", o.object.c_str(), why);
        return 1;
    }
    double refresh_ms = StartUpTimes.derived_geometry_ms;
    if (built_in) {
        if (!load_object(o.object)) {
            std::fprintf(stderr, "tessaline-bench: %s: %s\n", o.object.c_str(), OBJECT_FILE_ERROR_TEXT);
            return 1;
        }
        const auto refresh_start = std::chrono::steady_clock::now();
        refresh_derived_geometry(PROJECTION_XY);
        refresh_ms = elapsed_ms(refresh_start);
    }

    // A procedural object is regenerated on every mouse move of a drag: the
    // editor redrawn and the object built anew.
    const uint8_t surface = surface_object(o.object);
    double regeneration_ms = 0;
    if (surface) {
        std::vector<double> runs(101);
        for (double& run : runs) {
            const auto start = std::chrono::steady_clock::now();
            rebuild_surface(surface, PROJECTION_XY);
            run = elapsed_ms(start);
        }
        regeneration_ms = percentile(runs, 0.5);
        refresh_derived_geometry(PROJECTION_XY);
    }

    // "do triang." as the program runs it: each one refines the screen
    // positions of the frame drawn before it.
    std::vector<double> subdivide_ms;
    if (o.subdivisions > 0) {
        FrameSettings = {uint8_t(o.models.front()), uint8_t(o.blur ? 0 : 1), 1, 0, 0};
        AngleX = o.angles[0];
        AngleY = o.angles[1];
        AngleZ = o.angles[2];
        render_frame();
        for (int i = 0; i < o.subdivisions; ++i) {
            const auto start = std::chrono::steady_clock::now();
            subdivide_and_refresh(PROJECTION_XY);
            subdivide_ms.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            render_frame();
        }
    }

    if (!o.peer_mesh.empty()) {
        const double fill = write_peer_mesh(o.peer_mesh);
        if (fill < 0) {
            std::fprintf(stderr, "tessaline-bench: cannot write %s\n", o.peer_mesh.c_str());
            return 1;
        }
        // The peer's scale for the same size on the screen.
        std::printf("%s: %d vertices, %d faces, fill=%.6f\n", o.peer_mesh.c_str(), Mesh.vertex_count, Mesh.face_count,
                    fill);
    }

    if (!o.gallery.empty()) {
        FrameSettings = {0, 1, shown_object(o), 0, segment_vertex_count};
        AngleX = o.angles[0];
        AngleY = o.angles[1];
        AngleZ = o.angles[2];
        GallerySheet sheet;
        render_gallery(sheet);
        const bool written = write_png_image(o.gallery, sheet.pixels.data(), sheet.width, sheet.height, false);
        if (written) {
            std::printf("%s: %d x %d, %d draw models of %s at angles %d,%d,%d\n", o.gallery.c_str(), sheet.width,
                        sheet.height, DRAW_MODEL_COUNT, o.object.c_str(), AngleX, AngleY, AngleZ);
        } else {
            std::fprintf(stderr, "tessaline-bench: cannot write %s\n", o.gallery.c_str());
        }
        release_mesh_arrays();
        release_view_buffers();
        return written ? 0 : 1;
    }

    if (o.sweep) {
        const int status = run_sweep(o);
        release_mesh_arrays();
        release_view_buffers();
        return status;
    }

    if (o.csv) {
        std::printf("model,name,vertices,faces,median_ms,p90_ms,fps,covered_pixels,mpix_per_s\n");
    } else {
        std::printf("view %d x %d, object %s (", RenderWidth, RenderHeight, o.object.c_str());
        if (plan.object == StartObject::file) {
            // The reader the table chose; for an imported file what the scene
            // placed, before welding and simplification.
            std::printf("%s reader", object_reader(ObjectFile.kind).name);
            const ImportedMesh& imported = ObjectFile.imported;
            if (ObjectFile.kind == ObjectFileKind::imported) {
                std::printf(", %llu vertices and %llu faces before welding and simplification",
                            static_cast<unsigned long long>(imported.source_vertex_count),
                            static_cast<unsigned long long>(imported.source_face_count));
                if (imported.simplified) {
                    std::printf(", simplified from %llu to %zu faces in %.1f ms",
                                static_cast<unsigned long long>(imported.welded_face_count), imported.faces.size(),
                                imported.simplify_ms);
                }
            }
            std::printf("; ");
        }
        std::printf("start-up %.1f ms, derived geometry %.2f ms", start_up_ms, refresh_ms);
        if (surface) {
            std::printf(", regeneration %.3f ms median of 101", regeneration_ms);
        }
        std::printf("), %d frames after %d warm-up frames\n", o.frames, o.warmup);
        if (!subdivide_ms.empty()) {
            std::printf("subdivided %d times to %d vertices, %d faces; \"do triang.\" took", o.subdivisions,
                        Mesh.vertex_count, Mesh.face_count);
            for (double ms : subdivide_ms) std::printf(" %.3f", ms);
            std::printf(" ms\n");
        }
        std::printf("%5s  %-36s  %8s  %8s  %9s  %9s  %8s  %10s  %8s\n", "model", "name", "vertices", "faces",
                    "median ms", "p90 ms", "fps", "covered px", "Mpix/s");
    }

    int status = 0;
    Progress progress{o.all_models, int(o.models.size())};
    std::vector<PlotBar> bars;
    for (int model : o.models) {
        const Measurement m = measure_model(model, o);
        progress.clear();
        bars.push_back({model, m.median_ms});
        const double fps = m.median_ms > 0 ? 1000.0 / m.median_ms : 0.0;
        std::string name = DrawModels[model].name;
        name.erase(name.find_last_not_of(' ') + 1);
        if (o.csv) {
            std::printf("%d,\"%s\",%d,%d,%.3f,%.3f,%.1f,%zu,%.1f\n", model, name.c_str(), Mesh.vertex_count,
                        Mesh.face_count, m.median_ms, m.p90_ms, fps, m.covered, mpix_per_second(m));
        } else {
            std::printf("%5d  %-36s  %8d  %8d  %9.3f  %9.3f  %8.1f  %10zu  %8.1f\n", model, name.c_str(),
                        Mesh.vertex_count, Mesh.face_count, m.median_ms, m.p90_ms, fps, m.covered, mpix_per_second(m));
        }
        if (!o.png.empty()) {
            const std::string path = png_name(o.png, model, o.models.size() > 1);
            if (!write_png_image(path, ColorBuffer, RenderWidth, RenderHeight, false)) {
                std::fprintf(stderr, "tessaline-bench: cannot write %s\n", path.c_str());
                status = 1;
            }
        }
        std::fflush(stdout);
        progress.step(model, nullptr);
    }
    progress.finish();
    if (!o.plot.empty()) {
        char title[200];
        std::snprintf(title, sizeof title, "tessaline-bench: median render_frame, %s, view %d x %d, %d frames",
                      o.object.c_str(), RenderWidth, RenderHeight, o.frames);
        if (!write_plot(o.plot, bar_plot_svg(title, bars))) status = 1;
    }
    if (!o.csv) report_clear_floor(o);
    release_mesh_arrays();
    release_view_buffers();
    return status;
}
