#include "hook/options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>

extern "C" {
#include <libavutil/mem.h>
}

PluginOptionValues gPluginOptions;

namespace {

const OptionDef kPluginOptions[] = {
#define PLUGIN_OPTION(name, kind, look, value, range, sized, argument, help) \
    {#name, HAS_ARG | OPT_##kind, {&gPluginOptions.name}, help, argument},
#include "options/plugin_options.def"
#undef PLUGIN_OPTION
    {nullptr, 0, {nullptr}, nullptr, nullptr},
};

// The member of GivenPluginOptions for each row of kPluginOptions.
bool GivenPluginOptions::*const kGivenMembers[] = {
#define PLUGIN_OPTION(name, kind, look, value, range, sized, argument, help) \
    &GivenPluginOptions::name,
#include "options/plugin_options.def"
#undef PLUGIN_OPTION
};

// Copies of string arguments live as long as the process, since instance
// records point at them. Each distinct text is copied once, so that a host
// that configures and releases instances again and again with the same
// options does not grow the heap. The copies are C strings from av_malloc,
// in a list freed at exit.
class StringCopies {
  public:
    ~StringCopies() {
        while (first_) {
            Copy* next = first_->next;
            av_free(first_);
            first_ = next;
        }
    }
    // The kept copy of `text`; null when memory is short.
    const char* Keep(const char* text) {
        std::lock_guard<std::mutex> guard(lock_);
        for (Copy* copy = first_; copy; copy = copy->next)
            if (!std::strcmp(Text(copy), text)) return Text(copy);
        const size_t length = std::strlen(text);
        auto* copy = static_cast<Copy*>(av_malloc(sizeof(Copy) + length + 1));
        if (!copy) return nullptr;
        std::memcpy(Text(copy), text, length + 1);
        copy->next = first_;
        first_ = copy;
        return Text(copy);
    }

  private:
    struct Copy {
        Copy* next;
    };
    static char* Text(Copy* copy) { return reinterpret_cast<char*>(copy + 1); }

    std::mutex lock_;
    Copy* first_ = nullptr;
};

const char* KeepStringCopy(const char* arg) {
    static StringCopies store;
    return store.Keep(arg);
}

// Serialises the instances' option parsing: the values are process-wide.
std::mutex gOptionsLock;

// atoi as the C library defines it for values that fit an int. Where atoi
// is undefined, a longer number keeps the low 32 bits of what strtol reads
// (strtol itself saturates at the range of long): no clamping to int.
int ParseInt(const char* arg) { return static_cast<int>(std::strtol(arg, nullptr, 10)); }

// Decimal; strtoll clamps overflow to the 64-bit range.
int64_t ParseInt64(const char* arg) { return std::strtoll(arg, nullptr, 10); }

const OptionDef* FindRow(const OptionDef* table, const char* name) {
    for (const OptionDef* row = table; row->name; ++row) {
        if (!std::strcmp(row->name, name)) return row;
    }
    return nullptr;
}

[[noreturn]] void FailUnrecognized(const char* program, const char* element) {
    std::fprintf(stderr, "%s: unrecognized option '%s'\n", program, element);
    std::exit(1);
}

void StoreValue(const OptionDef& row, const char* program, const char* element, const char* arg) {
    if (row.flags & OPT_STRING) {
        *static_cast<const char**>(row.u.dst) = KeepStringCopy(arg);
    } else if (row.flags & OPT_BOOL) {
        *static_cast<int*>(row.u.dst) = 1;
    } else if (row.flags & OPT_INT) {
        *static_cast<int*>(row.u.dst) = ParseInt(arg);
    } else if (row.flags & OPT_INT64) {
        *static_cast<int64_t*>(row.u.dst) = ParseInt64(arg);
    } else if (row.flags & OPT_FLOAT) {
        *static_cast<float*>(row.u.dst) = static_cast<float>(std::atof(arg));
    } else if (row.flags & OPT_FUNC2) {
        if (row.u.funcNameArg(row.name, arg) < 0) FailUnrecognized(program, element);
    } else {
        row.u.funcArg(arg);
    }
}

// Calls `found` with every row the parse stores a value for.
void ParseTable(const OptionDef* table, int argc, char** argv,
                const std::function<void(const OptionDef&)>& found) {
    if (argc < 2) return;
    const char* program = argv[0] ? argv[0] : "";
    bool handleOptions = true;
    for (int i = 1; i < argc; ++i) {
        const char* element = argv[i];
        if (!element || !handleOptions || element[0] != '-' || element[1] == '\0') continue;
        if (!std::strcmp(element, "--")) {
            handleOptions = false;
            continue;
        }
        const OptionDef* row = FindRow(table, element + 1);
        if (!row) row = FindRow(table, "default");
        if (!row) FailUnrecognized(program, element);
        const char* arg = nullptr;
        if (row->flags & HAS_ARG) {
            if (i + 1 >= argc || !argv[i + 1]) {
                std::fprintf(stderr, "%s: missing argument for option '%s'\n", program, element);
                std::exit(1);
            }
            arg = argv[++i];
        }
        StoreValue(*row, program, element, arg);
        if (found) found(*row);
    }
}

}  // namespace

const OptionDef* PluginOptionTable() { return kPluginOptions; }

void ParseOptionsWithTable(const OptionDef* table, int argc, char** argv) {
    ParseTable(table, argc, argv, nullptr);
}

void ParseOptions(int argc, char** argv) {
    std::lock_guard<std::mutex> guard(gOptionsLock);
    ParseOptionsWithTable(kPluginOptions, argc, argv);
}

PluginOptionValues ParseOptionValues(int argc, char** argv, GivenPluginOptions* given) {
    std::lock_guard<std::mutex> guard(gOptionsLock);
    GivenPluginOptions found;
    ParseTable(kPluginOptions, argc, argv, [&found](const OptionDef& row) {
        found.*kGivenMembers[&row - kPluginOptions] = true;
    });
    if (given) *given = found;
    return gPluginOptions;
}

std::string OptionValueText(const OptionDef& row) {
    if (row.flags & OPT_STRING) {
        const char* value = *static_cast<const char* const*>(row.u.dst);
        return value ? value : "";
    }
    if (row.flags & OPT_INT) return std::to_string(*static_cast<const int*>(row.u.dst));
    return "";
}
