/*
 * peer-shaded: the map-lookup draw models' techniques run by Mesa's software
 * OpenGL rasterizer as fragment programs, so that the bump, bump-and-texture
 * and double-texture models can be timed beside a peer doing the same reads
 * per fragment (the peer's fixed-function modes read one map at most).
 *
 * The frame is the one gl-anchor draws: OSMesa into a framebuffer object,
 * BGRA colour and a 24-bit depth buffer cleared every frame, orthographic,
 * depth test LESS, no culling, glFinish every frame, the UV sphere of
 * `tessaline-bench --object sphere:N` filling the frame's height and turned
 * 2 pi / 256 per frame about y. Maps are 512 x 512, nearest.
 *
 *   bump          four BumpMap heights around the texel, their differences
 *                 shift the EnvironmentMap lookup at the normal (5 reads)
 *   bump_texture  bump, times the TextureMap texel (6 reads)
 *   double        EnvironmentMap at the normal times TextureMap (2 reads)
 *
 * Prints the median milliseconds per frame over --frames frames after
 * --warmup; for the last frame the fragments that passed the depth test,
 * the pixels drawn and how many of those are not black.
 */
#define _GNU_SOURCE
#define GL_GLEXT_PROTOTYPES 1
#include <GL/osmesa.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static void die(const char *msg) {
    fprintf(stderr, "peer-shaded: %s\n", msg);
    exit(2);
}

static void *xcalloc(size_t n, size_t size) {
    void *p = calloc(n ? n : 1, size);
    if (!p) die("out of memory");
    return p;
}

static double now_ms(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec * 1e-6;
}

static int cmp_double(const void *a, const void *b) {
    const double x = *(const double *)a, y = *(const double *)b;
    return (x > y) - (x < y);
}

/* The positions and faces of the bench's UV sphere (bench/uv_sphere.cpp,
 * kept in step by hand: this program is C and outside the build), so both
 * draw the same triangles in the same order: rings * segments * 2
 * triangles, poles on y. Texture coordinates are gl-anchor's
 * (s / segments, (r + 1) / (rings + 1)); the bench forms its own from the
 * positions. Unit normals equal the positions. */
typedef struct {
    int nv, nf;
    float *pos, *uv;
    uint32_t *idx;
} Sphere;

static void sphere_grid(int tris, int *rings, int *segments) {
    int middle = (int)lround(sqrt(tris / 4.0));
    if (middle < 2) middle = 2;
    for (int d = 0; d < middle; d++) {
        const int cand[2] = { middle - d, middle + d };
        for (int c = 0; c < 2; c++) {
            const int r = cand[c];
            if (r >= 2 && tris % (2 * r) == 0 && tris / (2 * r) >= 3) {
                *rings = r;
                *segments = tris / (2 * r);
                return;
            }
        }
    }
    *rings = middle;
    *segments = (tris + 2 * middle - 1) / (2 * middle);
    if (*segments < 3) *segments = 3;
}

static void make_sphere(Sphere *m, int tris) {
    int rings, segments;
    sphere_grid(tris, &rings, &segments);
    const int ring = segments + 1;
    m->nv = rings * ring + 2;
    m->nf = 2 * rings * segments;
    m->pos = xcalloc((size_t)m->nv * 3, sizeof(float));
    m->uv = xcalloc((size_t)m->nv * 2, sizeof(float));
    m->idx = xcalloc((size_t)m->nf * 3, sizeof(uint32_t));
    for (int r = 0; r < rings; r++) {
        const double theta = M_PI * (r + 1) / (rings + 1);
        for (int s = 0; s <= segments; s++) {
            const double phi = 2.0 * M_PI * s / segments;
            float *p = &m->pos[3 * (r * ring + s)];
            p[0] = (float)(sin(theta) * cos(phi));
            p[1] = (float)cos(theta);
            p[2] = (float)(sin(theta) * sin(phi));
            m->uv[2 * (r * ring + s)] = (float)s / segments;
            m->uv[2 * (r * ring + s) + 1] = (float)(r + 1) / (rings + 1);
        }
    }
    const uint32_t top = rings * ring, bottom = top + 1;
    m->pos[3 * top + 1] = 1.0f;
    m->pos[3 * bottom + 1] = -1.0f;
    m->uv[2 * top] = m->uv[2 * bottom] = 0.5f;
    m->uv[2 * bottom + 1] = 1.0f;
    uint32_t *t = m->idx;
    for (int s = 0; s < segments; s++, t += 3) t[0] = top, t[1] = s + 1, t[2] = s;
    for (int r = 0; r + 1 < rings; r++) {
        for (int s = 0; s < segments; s++) {
            const uint32_t a = r * ring + s, b = a + 1, c = a + ring, d = c + 1;
            t[0] = a, t[1] = b, t[2] = c, t += 3;
            t[0] = b, t[1] = d, t[2] = c, t += 3;
        }
    }
    for (int s = 0; s < segments; s++, t += 3) {
        const uint32_t a = (rings - 1) * ring + s;
        t[0] = a, t[1] = a + 1, t[2] = bottom;
    }
}

static const char *VERTEX_SHADER =
    "#version 120\n"
    "varying vec2 uv;\n"
    "varying vec2 light;\n"
    "void main() {\n"
    "    gl_Position = ftransform();\n"
    "    uv = gl_MultiTexCoord0.xy;\n"
    "    vec3 n = normalize(gl_NormalMatrix * gl_Normal);\n"
    "    light = n.xy * 0.5 + 0.5;\n"
    "}\n";

/* Heights are 0..1 for bytes 0..255; a difference of one byte moves the
 * lookup by one texel, as the bump models do. */
static const char *FRAGMENT_HEAD =
    "#version 120\n"
    "uniform sampler2D bump_map;\n"
    "uniform sampler2D environment_map;\n"
    "uniform sampler2D texture_map;\n"
    "varying vec2 uv;\n"
    "varying vec2 light;\n"
    "vec4 bump_light() {\n"
    "    const float d = 1.0 / 512.0;\n"
    "    float l = texture2D(bump_map, uv - vec2(d, 0.0)).r;\n"
    "    float r = texture2D(bump_map, uv + vec2(d, 0.0)).r;\n"
    "    float u = texture2D(bump_map, uv - vec2(0.0, d)).r;\n"
    "    float w = texture2D(bump_map, uv + vec2(0.0, d)).r;\n"
    "    return texture2D(environment_map, light + vec2(l - r, u - w) * (255.0 / 512.0));\n"
    "}\n";

static const char *FRAGMENT_BODY[] = {
    "void main() { gl_FragColor = bump_light(); }\n",
    "void main() { gl_FragColor = bump_light() * texture2D(texture_map, uv); }\n",
    "void main() { gl_FragColor = texture2D(environment_map, light) * texture2D(texture_map, uv); }\n",
};
static const char *MODE_NAME[] = { "bump", "bump_texture", "double" };

static GLuint compile(GLenum kind, const char *head, const char *body) {
    const GLuint s = glCreateShader(kind);
    const char *parts[2] = { head, body ? body : "" };
    glShaderSource(s, 2, parts, NULL);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, NULL, log);
        fprintf(stderr, "%s\n", log);
        die("shader does not compile");
    }
    return s;
}

static GLuint map_texture(int unit, GLenum format, const uint8_t *texels, GLenum wrap) {
    GLuint id;
    glGenTextures(1, &id);
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexImage2D(GL_TEXTURE_2D, 0, format == GL_LUMINANCE ? GL_LUMINANCE8 : GL_RGBA8, 512, 512, 0, format,
                 GL_UNSIGNED_BYTE, texels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    const GLfloat black[4] = { 0, 0, 0, 0 };
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, black);
    return id;
}

static void usage(void) {
    fprintf(stderr,
            "usage: peer-shaded [--mode=bump|bump_texture|double] [--threads=N] [--tris=16384]\n"
            "                   [--w=1520] [--h=980] [--frames=256] [--warmup=16]\n"
            "  --threads sets LP_NUM_THREADS (0: everything in the calling thread)\n");
    exit(2);
}

int main(int argc, char **argv) {
    const char *mode = "bump", *threads = NULL;
    int W = 1520, H = 980, tris = 16384, frames = 256, warmup = 16;
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i], *v;
#define OPT(name) (strncmp(a, name "=", sizeof(name)) == 0 ? (a + sizeof(name)) : NULL)
        if ((v = OPT("--mode"))) mode = v;
        else if ((v = OPT("--threads"))) threads = v;
        else if ((v = OPT("--tris"))) tris = atoi(v);
        else if ((v = OPT("--w"))) W = atoi(v);
        else if ((v = OPT("--h"))) H = atoi(v);
        else if ((v = OPT("--frames"))) frames = atoi(v);
        else if ((v = OPT("--warmup"))) warmup = atoi(v);
        else usage();
#undef OPT
    }
    int m = -1;
    for (int k = 0; k < 3; k++)
        if (!strcmp(mode, MODE_NAME[k])) m = k;
    if (m < 0 || W < 16 || H < 16 || frames < 1 || warmup < 0 || tris < 8 || tris > 65535) usage();
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    if (threads) setenv("LP_NUM_THREADS", threads, 1);

    Sphere s;
    make_sphere(&s, tris);

    OSMesaContext ctx = OSMesaCreateContextExt(OSMESA_BGRA, 24, 0, 0, NULL);
    if (!ctx) die("OSMesaCreateContextExt failed");
    uint32_t *color = xcalloc((size_t)W * H, 4);
    if (!OSMesaMakeCurrent(ctx, color, GL_UNSIGNED_BYTE, W, H)) die("OSMesaMakeCurrent failed");
    const char *renderer = (const char *)glGetString(GL_RENDERER);

    GLuint fbo, rb[2];
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glGenRenderbuffers(2, rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, W, H);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb[0]);
    glBindRenderbuffer(GL_RENDERBUFFER, rb[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, W, H);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rb[1]);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) die("framebuffer incomplete");

    glViewport(0, 0, W, H);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const double zr = H * 0.5 * 1.05 + 2.0;
    glOrtho(0, W, H, 0, -zr, zr);
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DITHER);
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);

    /* Maps: random heights smoothed four times in place, each height the
     * mean of its four neighbours (wrapping), as the bench's BumpMap is, so
     * the lookups stray as far from the normal as ours do; colour maps that
     * are never black. */
    uint8_t *bytes = xcalloc(512 * 512, 4);
    srand(7);
    for (int i = 0; i < 512 * 512; i++) bytes[i] = (uint8_t)(rand() & 255);
    for (int pass = 0; pass < 4; pass++)
        for (int i = 0; i < 512 * 512; i++) {
            const int mask = 512 * 512 - 1;
            bytes[i] = (uint8_t)((bytes[(i - 1) & mask] + bytes[(i + 1) & mask] + bytes[(i - 512) & mask] +
                                  bytes[(i + 512) & mask]) >> 2);
        }
    map_texture(0, GL_LUMINANCE, bytes, GL_REPEAT);
    for (int y = 0; y < 512; y++)
        for (int x = 0; x < 512; x++) {
            uint8_t *t = &bytes[4 * (y * 512 + x)];
            t[0] = (uint8_t)(32 + (((x ^ y) & 255) * 7 / 8));
            t[1] = (uint8_t)(32 + x * 223 / 511);
            t[2] = (uint8_t)(32 + y * 223 / 511);
            t[3] = 255;
        }
    map_texture(1, GL_RGBA, bytes, GL_CLAMP_TO_BORDER);
    map_texture(2, GL_RGBA, bytes, GL_REPEAT);
    free(bytes);

    const GLuint program = glCreateProgram();
    glAttachShader(program, compile(GL_VERTEX_SHADER, VERTEX_SHADER, NULL));
    glAttachShader(program, compile(GL_FRAGMENT_SHADER, FRAGMENT_HEAD, FRAGMENT_BODY[m]));
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) die("program does not link");
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "bump_map"), 0);
    glUniform1i(glGetUniformLocation(program, "environment_map"), 1);
    glUniform1i(glGetUniformLocation(program, "texture_map"), 2);

    GLuint vbo[3];
    glGenBuffers(3, vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo[0]);
    glBufferData(GL_ARRAY_BUFFER, sizeof(float) * 3 * s.nv, s.pos, GL_STATIC_DRAW);
    glVertexPointer(3, GL_FLOAT, 0, 0);
    glNormalPointer(GL_FLOAT, 0, 0);  /* unit sphere: the normal is the position */
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, vbo[1]);
    glBufferData(GL_ARRAY_BUFFER, sizeof(float) * 2 * s.nv, s.uv, GL_STATIC_DRAW);
    glTexCoordPointer(2, GL_FLOAT, 0, 0);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, vbo[2]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(uint32_t) * 3 * s.nf, s.idx, GL_STATIC_DRAW);

    const float scale = (float)(H * 0.5);
    double *ms = xcalloc((size_t)frames, sizeof(double));
    GLuint query, passed = 0;
    glGenQueries(1, &query);
    for (int f = 0; f < warmup + frames; f++) {
        const int last = f == warmup + frames - 1;
        const double t0 = now_ms();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glLoadIdentity();
        glTranslatef(W * 0.5f, H * 0.5f, 0.0f);
        glScalef(scale, scale, scale);
        glRotatef((float)(f % 256) * (360.0f / 256.0f), 0.0f, 1.0f, 0.0f);
        if (last) glBeginQuery(GL_SAMPLES_PASSED, query);
        glDrawElements(GL_TRIANGLES, 3 * s.nf, GL_UNSIGNED_INT, 0);
        if (last) glEndQuery(GL_SAMPLES_PASSED);
        glFinish();
        if (f >= warmup) ms[f - warmup] = now_ms() - t0;
    }
    glGetQueryObjectuiv(query, GL_QUERY_RESULT, &passed);
    /* Pixels the last frame drew (depth nearer than the clear value), and
     * how many of them are not black: a check that the maps were read. */
    float *depth = xcalloc((size_t)W * H, sizeof(float));
    uint32_t *pixels = xcalloc((size_t)W * H, sizeof(uint32_t));
    glReadPixels(0, 0, W, H, GL_DEPTH_COMPONENT, GL_FLOAT, depth);
    glReadPixels(0, 0, W, H, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    long covered = 0, lit = 0;
    for (long i = 0; i < (long)W * H; i++) {
        covered += depth[i] < 1.0f;
        lit += depth[i] < 1.0f && (pixels[i] & 0xFFFFFFu) != 0;
    }
    free(depth);
    free(pixels);
    if (glGetError() != GL_NO_ERROR) die("a GL call failed");

    qsort(ms, (size_t)frames, sizeof(double), cmp_double);
    const double median = frames % 2 ? ms[frames / 2] : 0.5 * (ms[frames / 2 - 1] + ms[frames / 2]);
    printf("peer-shaded mode=%s threads=%s W=%d H=%d tris=%d frames=%d ms_per_frame=%.3f min=%.3f "
           "frags_passed=%u covered_px=%ld not_black_px=%ld renderer=\"%s\"\n",
           mode, getenv("LP_NUM_THREADS") ? getenv("LP_NUM_THREADS") : "default", W, H, s.nf, frames, median,
           ms[0], passed, covered, lit, renderer ? renderer : "?");
    OSMesaDestroyContext(ctx);
    free(color);
    return 0;
}
