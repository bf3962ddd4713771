#pragma once
// Code pages and character sets: the national-language calls the subtitle
// readers and the renderer rely on, with the meaning they have on Windows.

#include <cstdint>

using UINT = unsigned int;
using DWORD = uint32_t;
using BOOL = int;
using BYTE = uint8_t;

constexpr UINT CP_ACP = 0;
constexpr UINT CP_UTF8 = 65001;
constexpr DWORD MB_ERR_INVALID_CHARS = 0x8;
constexpr DWORD TCI_SRCCHARSET = 1;

struct FONTSIGNATURE {
    DWORD fsUsb[4];
    DWORD fsCsb[2];
};

struct CHARSETINFO {
    UINT ciCharset;
    UINT ciACP;
    FONTSIGNATURE fs;
};

// The process's ANSI code page, derived from the locale environment
// (LC_ALL, LC_CTYPE, LANG) the way Windows derives it from the system locale.
// 0 when the locale names no legacy code page: 8-bit text is then read as
// UTF-8 when it is valid UTF-8 and as Windows-1252 otherwise.
UINT GetACP();

// Converts `srcLength` bytes (-1: up to and including the terminator) of
// `src` in `codePage` into UTF-16. With `dstCapacity` 0 returns the units
// needed. Returns the units written, or 0 on failure (invalid input with
// MB_ERR_INVALID_CHARS, unknown code page, or a too small buffer).
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* src, int srcLength, char16_t* dst,
                        int dstCapacity);

// With TCI_SRCCHARSET, `src` is a Windows character-set number cast to a
// pointer; fills `info` with its code page. Returns 0 for unknown numbers.
BOOL TranslateCharsetInfo(DWORD* src, CHARSETINFO* info, DWORD flags);

// Whether `byte` is a lead byte of a double-byte character in `codePage`
// (0 stands for the ANSI code page).
BOOL IsDBCSLeadByteEx(UINT codePage, BYTE byte);
