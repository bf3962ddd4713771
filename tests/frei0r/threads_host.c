/* A small frei0r host in C that drives the effect from several threads:
 * eight instances, each on its own thread, run the same frames at once and
 * must give exactly the frames one instance gives alone. Every parameter is
 * set again before every frame, as MLT does. Run under ThreadSanitizer, it
 * also shows that instances share nothing unguarded.
 *
 *   threads_host EFFECT.so SUBTITLES WIDTH HEIGHT FRAMES
 *
 * Exit status 0 when every thread's frames match and the subtitles were
 * drawn on some frames and not on others; 1 otherwise. */

#include <dlfcn.h>
#include <frei0r.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { kThreads = 8 };

typedef f0r_instance_t (*construct_f)(unsigned int, unsigned int);
typedef void (*destruct_f)(f0r_instance_t);
typedef void (*set_param_f)(f0r_instance_t, f0r_param_t, int);
typedef void (*update_f)(f0r_instance_t, double, const uint32_t*, uint32_t*);

static construct_f construct;
static destruct_f destruct;
static set_param_f set_param;
static update_f update;
static char options[4096];
static unsigned width, height, frames;

struct run {
    uint64_t* sums; /* one per frame */
    int failed;
};

/* FNV-1a over the frame's bytes. */
static uint64_t frame_sum(const uint32_t* frame, size_t count) {
    const unsigned char* bytes = (const unsigned char*)frame;
    uint64_t sum = 14695981039346656037ull;
    for (size_t i = 0; i < count * 4; ++i) sum = (sum ^ bytes[i]) * 1099511628211ull;
    return sum;
}

/* A pattern that changes from frame to frame. */
static void fill_frame(uint32_t* frame, unsigned n) {
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
            frame[(size_t)y * width + x] =
                0xff000000u | ((x + n) & 0xff) | (((y * 2) & 0xff) << 8) | (((x ^ y) & 0xff) << 16);
}

static void* run_frames(void* arg) {
    struct run* run = arg;
    size_t count = (size_t)width * height;
    uint32_t* in = malloc(count * 4);
    uint32_t* out = malloc(count * 4);
    f0r_instance_t instance = construct(width, height);
    if (!in || !out || !instance) {
        run->failed = 1;
    } else {
        for (unsigned n = 0; n < frames; ++n) {
            char* line = options;
            char* unit = "ms";
            set_param(instance, &line, 0);
            set_param(instance, &unit, 1);
            fill_frame(in, n);
            update(instance, n * 40.0, in, out);
            run->sums[n] = frame_sum(out, count);
        }
    }
    if (instance) destruct(instance);
    free(in);
    free(out);
    return NULL;
}

static void* symbol(void* library, const char* name) {
    void* found = dlsym(library, name);
    if (!found) {
        fprintf(stderr, "threads_host: no %s: %s\n", name, dlerror());
        exit(1);
    }
    return found;
}

int main(int argc, char** argv) {
    if (argc != 6) {
        fprintf(stderr, "usage: threads_host EFFECT.so SUBTITLES WIDTH HEIGHT FRAMES\n");
        return 2;
    }
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        fprintf(stderr, "threads_host: %s\n", dlerror());
        return 1;
    }
    construct = (construct_f)symbol(library, "f0r_construct");
    destruct = (destruct_f)symbol(library, "f0r_destruct");
    set_param = (set_param_f)symbol(library, "f0r_set_param_value");
    update = (update_f)symbol(library, "f0r_update");
    snprintf(options, sizeof options, "-file '%s'", argv[2]);
    width = (unsigned)atoi(argv[3]);
    height = (unsigned)atoi(argv[4]);
    frames = (unsigned)atoi(argv[5]);
    if (width == 0 || height == 0 || frames == 0) return 2;

    struct run alone = {calloc(frames, sizeof(uint64_t)), 0};
    struct run runs[kThreads];
    pthread_t threads[kThreads];
    run_frames(&alone);
    for (int t = 0; t < kThreads; ++t) {
        runs[t].sums = calloc(frames, sizeof(uint64_t));
        runs[t].failed = 0;
        if (pthread_create(&threads[t], NULL, run_frames, &runs[t]) != 0) return 1;
    }
    int status = alone.failed;
    for (int t = 0; t < kThreads; ++t) {
        pthread_join(threads[t], NULL);
        status |= runs[t].failed;
        for (unsigned n = 0; n < frames; ++n) {
            if (runs[t].sums[n] != alone.sums[n]) {
                fprintf(stderr, "threads_host: thread %d, frame %u differs from one instance's\n",
                        t, n);
                status = 1;
            }
        }
        free(runs[t].sums);
    }

    /* The same frames without the effect tell drawn frames from the rest. */
    size_t count = (size_t)width * height;
    uint32_t* plain = malloc(count * 4);
    unsigned drawn = 0;
    for (unsigned n = 0; n < frames && plain; ++n) {
        fill_frame(plain, n);
        drawn += frame_sum(plain, count) != alone.sums[n];
    }
    free(plain);
    free(alone.sums);
    printf("threads_host: %u of %u frames drawn on, %d threads alike\n", drawn, frames, kThreads);
    if (drawn == 0 || drawn == frames) status = 1;
    /* The effect stays loaded: what fontconfig keeps for the process stays
     * with the library names the leak checker's suppressions know. */
    return status;
}
