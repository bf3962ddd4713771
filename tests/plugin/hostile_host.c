/* A host written in C that hands the plug-in what a careless or hostile
 * host might: frames whose planes end where the mapped memory ends, a
 * subtitle path that names a pipe nobody writes, options of absurd sizes,
 * and one instance configured and released again and again.
 *
 * usage: hostile_host PLUGIN CASE DIR
 *   CASE guard-pages | fifo | huge-options | churn; DIR holds the case's
 *   files, SUBTITLES (cue.srt, shown from 0.6 s to 1.4 s) among them.
 * Exit status 0 when the plug-in came through, 1 with a message when not;
 * a crash or a hang (ended by the alarm) shows as a signal. */

#define _GNU_SOURCE
#include <dlfcn.h>
#include <malloc.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

/* The picture record of Process: four planes and their line sizes. */
typedef struct {
    uint8_t* data[4];
    int linesize[4];
} Picture;

typedef int (*ConfigureFn)(void**, int, char**);
typedef void (*ProcessFn)(void*, Picture*, int, int, int, int64_t);
typedef void (*ReleaseFn)(void*);

static ConfigureFn configure;
static ProcessFn process;
static ReleaseFn release;

/* Pixel format numbers of the picture API. */
enum { kYuv420p = 0, kRgb24 = 2, kYuv422p = 4, kYuv444p = 5 };

static int Fail(const char* what) {
    fprintf(stderr, "hostile_host: %s\n", what);
    return 1;
}

/* Bytes ending exactly where a page that may not be touched begins. */
typedef struct {
    uint8_t* base;
    size_t mapped;
    uint8_t* bytes;
} GuardedBytes;

static int MapGuarded(GuardedBytes* guarded, size_t size) {
    const size_t page = (size_t)sysconf(_SC_PAGESIZE);
    const size_t rounded = (size + page - 1) / page * page;
    guarded->mapped = rounded + page;
    guarded->base =
        mmap(NULL, guarded->mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (guarded->base == MAP_FAILED) return 0;
    if (mprotect(guarded->base + rounded, page, PROT_NONE) != 0) return 0;
    guarded->bytes = guarded->base + rounded - size;
    memset(guarded->bytes, 0x60, size);
    return 1;
}

static void Unmap(GuardedBytes* guarded) {
    if (guarded->base && guarded->base != MAP_FAILED) munmap(guarded->base, guarded->mapped);
}

static void* Configured(int argc, char** argv) {
    void* context = NULL;
    configure(&context, argc, argv);
    return context;
}

/* An instance for `width` x `height` with the subtitles of `file`. */
static void* Instance(const char* file, int width, int height, const char* extraName,
                      const char* extraValue) {
    char w[16], h[16], fy[16];
    snprintf(w, sizeof w, "%d", width);
    snprintf(h, sizeof h, "%d", height);
    snprintf(fy, sizeof fy, "%d", height - 2);
    char* argv[] = {"hostile", "-width", w,  "-height", h, "-fy", fy, "-fh", "12",
                    "-file",   (char*)file, (char*)extraName, (char*)extraValue, NULL};
    return Configured(extraName ? 13 : 11, argv);
}

/* Every plane of a frame packed, each ending at a guard page. */
static int ProcessGuarded(void* context, int format, int width, int height, int64_t ptsUs) {
    const int chromaWidth = format == kYuv444p ? width : (width + 1) / 2;
    const int chromaHeight = format == kYuv420p ? (height + 1) / 2 : height;
    const int planes = format == kRgb24 ? 1 : 3;
    GuardedBytes bytes[3] = {{0}};
    Picture picture = {{0}, {0}};
    int ok = 1;
    for (int i = 0; i < planes && ok; ++i) {
        const int lineSize = format == kRgb24 ? 3 * width : i == 0 ? width : chromaWidth;
        const int rows = i == 0 ? height : chromaHeight;
        ok = MapGuarded(&bytes[i], (size_t)lineSize * (size_t)rows);
        picture.data[i] = bytes[i].bytes;
        picture.linesize[i] = lineSize;
    }
    if (ok) process(context, &picture, format, width, height, ptsUs);
    for (int i = 0; i < planes; ++i) Unmap(&bytes[i]);
    return ok;
}

static int GuardPages(const char* srt) {
    const int formats[] = {kYuv420p, kYuv422p, kYuv444p, kRgb24};
    const int sizes[][2] = {{2, 2}, {17, 9}, {64, 48}, {161, 91}, {320, 180}};
    for (size_t f = 0; f < sizeof formats / sizeof formats[0]; ++f) {
        for (size_t s = 0; s < sizeof sizes / sizeof sizes[0]; ++s) {
            const int width = sizes[s][0], height = sizes[s][1];
            void* context = Instance(srt, width, height, NULL, NULL);
            if (!context) return Fail("Configure made no instance");
            /* Before, during and after the cue, and the cue again. */
            const int64_t times[] = {0, 700000, 1000000, 2000000, 800000};
            for (size_t t = 0; t < sizeof times / sizeof times[0]; ++t) {
                if (!ProcessGuarded(context, formats[f], width, height, times[t]))
                    return Fail("cannot map guarded frames");
            }
            release(context);
        }
    }
    return 0;
}

/* Configure returns at once for a pipe without a writer, as the subtitle
 * file or as a media file read for its track; frames then go through. */
static int Fifo(const char* dir) {
    char pipePaths[2][4096];
    snprintf(pipePaths[0], sizeof pipePaths[0], "%s/pipe.srt", dir);
    snprintf(pipePaths[1], sizeof pipePaths[1], "%s/pipe.mkv", dir);
    for (int i = 0; i < 2; ++i) {
        unlink(pipePaths[i]);
        if (mkfifo(pipePaths[i], 0600) != 0) return Fail("cannot make a named pipe");
    }
    alarm(20);
    void* subtitles = Instance(pipePaths[0], 64, 48, NULL, NULL);
    void* track = Instance(pipePaths[1], 64, 48, "-track", "0");
    alarm(0);
    if (!subtitles || !track) return Fail("Configure made no instance");
    if (!ProcessGuarded(subtitles, kYuv420p, 64, 48, 1000000) ||
        !ProcessGuarded(track, kYuv420p, 64, 48, 1000000))
        return Fail("cannot map guarded frames");
    release(subtitles);
    release(track);
    for (int i = 0; i < 2; ++i) unlink(pipePaths[i]);
    return 0;
}

/* Sizes no frame has, widths and heights beyond any canvas, and a font name
 * a megabyte long: each instance is made, takes frames and goes. */
static int HugeOptions(const char* srt) {
    static char longName[1 << 20];
    memset(longName, 'F', sizeof longName - 1);
    const char* const options[][2] = {
        {"-lwidth", "40000"},     {"-lwidth", "2147483647"}, {"-fh", "2147483647"},
        {"-fh", "-2147483648"},   {"-fe", "2147483647"},     {"-fy", "-2147483648"},
        {"-margin", "2147483647"}, {"-fn", longName},        {"-alpha", "-5"},
        {"-fw", "99999999"},
    };
    for (size_t i = 0; i < sizeof options / sizeof options[0]; ++i) {
        void* context = Instance(srt, 64, 48, options[i][0], options[i][1]);
        if (!context) return Fail("Configure made no instance");
        if (!ProcessGuarded(context, kYuv420p, 64, 48, 1000000) ||
            !ProcessGuarded(context, kYuv420p, 64, 48, 3000000))
            return Fail("cannot map guarded frames");
        release(context);
    }
    /* A drawing surface far larger than memory: the instance draws nothing. */
    const char* const surfaces[][2] = {{"100000", "100000"}, {"2147483647", "2147483647"},
                                       {"-1", "-1"},         {"0", "0"}};
    for (size_t i = 0; i < sizeof surfaces / sizeof surfaces[0]; ++i) {
        char* argv[] = {"hostile", "-width", (char*)surfaces[i][0], "-height",
                        (char*)surfaces[i][1], "-file", (char*)srt, NULL};
        void* context = Configured(7, argv);
        if (!context) return Fail("Configure made no instance");
        if (!ProcessGuarded(context, kYuv420p, 64, 48, 1000000))
            return Fail("cannot map guarded frames");
        release(context);
    }
    return 0;
}

/* Configure and Release, again and again with the same options: once the
 * caches are warm, the heap stays about as it is. A copy of the options
 * kept per cycle would add tens of bytes to each; what the allocator and the
 * font caches settle into adds a few bytes at first and then none. */
static int Churn(const char* srt) {
#if defined(__SANITIZE_ADDRESS__)
    (void)srt;
    fprintf(stderr, "hostile_host: heap figures mean nothing under the address sanitizer\n");
    return 0;
#else
    enum { kWarmUp = 500, kCycles = 1000 };
    size_t warm = 0;
    for (int i = 0; i < kWarmUp + kCycles; ++i) {
        if (i == kWarmUp) warm = mallinfo2().uordblks;
        void* context = Instance(srt, 64, 48, "-fn", "DejaVu Sans");
        if (!context) return Fail("Configure made no instance");
        release(context);
    }
    const size_t after = mallinfo2().uordblks;
    const double perCycle = after > warm ? (double)(after - warm) / kCycles : 0;
    fprintf(stderr, "hostile_host: the heap grew %.1f bytes per cycle\n", perCycle);
    return perCycle < 20 ? 0 : Fail("the heap grows with every Configure and Release");
#endif
}

int main(int argc, char** argv) {
    if (argc != 4) return Fail("usage: hostile_host PLUGIN CASE DIR");
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) return Fail(dlerror());
    configure = (ConfigureFn)dlsym(library, "Configure");
    process = (ProcessFn)dlsym(library, "Process");
    release = (ReleaseFn)dlsym(library, "Release");
    if (!configure || !process || !release) return Fail("the plug-in lacks an entry point");
    char srt[4096];
    snprintf(srt, sizeof srt, "%s/cue.srt", argv[3]);
    /* The plug-in's configuration line goes to the standard error stream. */
    if (!strcmp(argv[2], "guard-pages")) return GuardPages(srt);
    if (!strcmp(argv[2], "fifo")) return Fifo(argv[3]);
    if (!strcmp(argv[2], "huge-options")) return HugeOptions(srt);
    if (!strcmp(argv[2], "churn")) return Churn(srt);
    return Fail("unknown case");
}
