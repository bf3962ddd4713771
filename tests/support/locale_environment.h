#pragma once
// Sets the locale variables that decide the ANSI code page for as long as
// the object lives, and restores them afterwards. A null value unsets one.

#include <cstdlib>
#include <string>
#include <vector>

class LocaleEnvironment {
  public:
    LocaleEnvironment(const char* lcAll, const char* lcCtype, const char* lang) {
        for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
            const char* old = std::getenv(name);
            saved_.push_back({name, old ? old : "", old != nullptr});
        }
        Set("LC_ALL", lcAll);
        Set("LC_CTYPE", lcCtype);
        Set("LANG", lang);
    }
    // Only LANG set: the common case.
    explicit LocaleEnvironment(const char* lang) : LocaleEnvironment(nullptr, nullptr, lang) {}
    ~LocaleEnvironment() {
        for (const auto& s : saved_) Set(s.name, s.present ? s.value.c_str() : nullptr);
    }
    LocaleEnvironment(const LocaleEnvironment&) = delete;
    LocaleEnvironment& operator=(const LocaleEnvironment&) = delete;

  private:
    struct Saved {
        const char* name;
        std::string value;
        bool present;
    };
    static void Set(const char* name, const char* value) {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    std::vector<Saved> saved_;
};
