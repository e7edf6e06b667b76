// Repeated commands a user may run all day must give back what they take:
// after every cycle of "cur object", of subdivisions up to the limit, or of
// raw-texture loads, the heap holds as much as after the first cycle. The
// allocator's own statistics (glibc's mallinfo2) tell; under the sanitizers'
// allocator they are not kept, and there the cycles run for its checks alone.
//
// The suite named Long* runs the cycles a thousand times (label "long").
// glibc's statistics (__GLIBC__ is known only once one of its headers is
// in), or those of WebAssembly's dlmalloc.
#if defined(__linux__) || defined(__EMSCRIPTEN__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editing/subdivision.h"
#include "maps/textures.h"
#include "mesh/mesh.h"
#include "shell/raw_texture.h"
#include "shell_fixture.h"

namespace {

constexpr uint16_t KEY_F2 = 0x71;  // "cur object"
constexpr uint16_t KEY_T = 0x54;   // "do triang."

#if defined(__EMSCRIPTEN__)
// WebAssembly's allocator (dlmalloc) counts exactly and has no cache of
// freed blocks.
constexpr bool HEAP_STATISTICS = true;
#elif !defined(__GLIBC__)
// Other C runtimes (Windows') keep no such statistics.
constexpr bool HEAP_STATISTICS = false;
#elif defined(__SANITIZE_ADDRESS__)
constexpr bool HEAP_STATISTICS = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool HEAP_STATISTICS = false;
#else
constexpr bool HEAP_STATISTICS = true;
#endif
#else
constexpr bool HEAP_STATISTICS = true;
#endif

// The same blocks may occupy a few bytes more or less: a free chunk too small
// to split is handed out whole, so a chunk's size depends on where it was
// placed. A block lost per cycle is at least 32 bytes and passes this bound
// within a few cycles.
constexpr size_t HEAP_SLACK = 256;

class ResourceStabilityTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        // Blocks in glibc's per-thread cache count as in use, and the cache
        // fills over the first cycles; ctest runs the tests without it.
#if defined(__GLIBC__)
        const char* tunables = std::getenv("GLIBC_TUNABLES");
        if (HEAP_STATISTICS && (!tunables || !std::strstr(tunables, "glibc.malloc.tcache_count=0"))) {
            GTEST_SKIP() << "needs GLIBC_TUNABLES=glibc.malloc.tcache_count=0, as ctest sets it";
        }
#endif
        // A fixed threshold: glibc otherwise raises it whenever a mapped block
        // is released, and the same blocks are then counted in pages or in
        // heap chunks depending on the run's history.
#if defined(__GLIBC__)
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
        ASSERT_NO_FATAL_FAILURE(start());
        // Only the counters: a record of every frame would grow by itself.
        headless_set_recording(false);
        dir_ = std::filesystem::temp_directory_path() /
               ("tessaline-resources-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        std::filesystem::remove_all(dir_);
        ShellTest::TearDown();
    }

    // Bytes the program holds from the heap: small blocks and mapped ones.
    // What the binding records of dialogs and boxes is the test's, not the
    // program's, and is dropped first.
    static size_t heap_in_use() {
        Headless.dialogs = {};
        Headless.message_boxes = {};
        Headless.message_box_styles = {};
#if defined(__GLIBC__)
        const struct mallinfo2 m = mallinfo2();
        return m.uordblks + m.hblkhd;
#elif defined(__EMSCRIPTEN__)
        const struct mallinfo m = mallinfo();
        return size_t(m.uordblks) + size_t(m.hblkhd);
#else
        return 0;
#endif
    }

    void run(const std::vector<ScriptedEvent>& script) {
        headless_script(script);
        headless_auto_quit_after(1);
        ASSERT_EQ(frame_loop(), 99);
    }
    void hold(uint16_t key, int presses) { run(std::vector<ScriptedEvent>(size_t(presses), {0, key_event(key)})); }

    // Runs the cycle the given number of times; after every one the heap
    // holds what it held after the first, within HEAP_SLACK. Under the
    // sanitizers or a memory checker only the cycles run, for their checks.
    template <typename Cycle>
    void expect_stable(int cycles, Cycle cycle) {
        ASSERT_NO_FATAL_FAILURE(cycle());
        const size_t level = HEAP_STATISTICS ? heap_in_use() : 0;
        if (level == 0) {
            // No statistics from this allocator (a memory checker's own gives zeros).
            for (int i = 1; i < cycles; ++i) ASSERT_NO_FATAL_FAILURE(cycle());
            return;
        }
        size_t low = level, high = level;
        for (int i = 1; i < cycles; ++i) {
            ASSERT_NO_FATAL_FAILURE(cycle());
            const size_t now = heap_in_use();
            ASSERT_LE(now, level + HEAP_SLACK) << "after cycle " << i + 1;
            ASSERT_GE(now + HEAP_SLACK, level) << "after cycle " << i + 1;
            low = std::min(low, now);
            high = std::max(high, now);
        }
        std::printf("heap in use after the first of %d cycles: %zu bytes; after any cycle: %zu to %zu\n", cycles, level,
                    low, high);
    }

    // Six presses of "cur object": the heart, the tetrahedron, the three
    // surfaces and the file again.
    void object_cycle() {
        ASSERT_NO_FATAL_FAILURE(hold(KEY_F2, 6));
        ASSERT_EQ(panel_value(ITEM_CURRENT_OBJECT), OBJECT_FILE);
    }

    // "do triang." until the Mesh is above the limit and a further press
    // changes nothing, then back to the file by a full "cur object" cycle.
    void subdivision_cycle() {
        int presses = 0;
        while (Mesh.face_count <= SUBDIVISION_LIMIT && presses < 10) {
            ASSERT_NO_FATAL_FAILURE(hold(KEY_T, 1));
            ++presses;
        }
        ASSERT_GT(Mesh.face_count, SUBDIVISION_LIMIT);
        const uint16_t vertices = Mesh.vertex_count, faces = Mesh.face_count;
        ASSERT_NO_FATAL_FAILURE(hold(KEY_T, 1));
        EXPECT_EQ(Mesh.vertex_count, vertices);
        EXPECT_EQ(Mesh.face_count, faces);
        ASSERT_NO_FATAL_FAILURE(object_cycle());
    }

    std::string write_file(const char* name, size_t size) {
        const std::string path = (dir_ / name).string();
        std::vector<char> bytes(size, char(0x40));
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(size));
        return path;
    }

    // Three loads through the X key: a file with a tail, an exact one, and
    // one too short, which the program refuses with its message.
    void raw_texture_cycle(const std::vector<std::string>& paths) {
        headless_dialog_answers(paths);
        ASSERT_NO_FATAL_FAILURE(hold(KEY_X, int(paths.size())));
        ASSERT_EQ(RawFileBuffer.size, RAW_TEXTURE_BYTES);  // the short file read nothing
    }

    std::filesystem::path dir_;
};

}  // namespace

TEST_F(ResourceStabilityTest, ObjectCycles) {
    expect_stable(20, [this] { object_cycle(); });
}

TEST_F(ResourceStabilityTest, SubdivisionsUpToTheLimit) {
    expect_stable(3, [this] { subdivision_cycle(); });
}

TEST_F(ResourceStabilityTest, RawTextureLoads) {
    const std::vector<std::string> paths = {write_file("long.raw", RAW_TEXTURE_BYTES + 4096),
                                            write_file("exact.raw", RAW_TEXTURE_BYTES),
                                            write_file("short.raw", RAW_TEXTURE_BYTES - 1)};
    expect_stable(20, [&] { raw_texture_cycle(paths); });
}

using LongResourceStabilityTest = ResourceStabilityTest;

TEST_F(LongResourceStabilityTest, AThousandObjectCycles) {
    expect_stable(1000, [this] { object_cycle(); });
}

TEST_F(LongResourceStabilityTest, SubdivisionsUpToTheLimitTwentyTimes) {
    expect_stable(20, [this] { subdivision_cycle(); });
}

TEST_F(LongResourceStabilityTest, AThousandRawTextureLoads) {
    const std::vector<std::string> paths = {write_file("long.raw", RAW_TEXTURE_BYTES + 4096),
                                            write_file("exact.raw", RAW_TEXTURE_BYTES),
                                            write_file("short.raw", RAW_TEXTURE_BYTES - 1)};
    expect_stable(334, [&] { raw_texture_cycle(paths); });
}
