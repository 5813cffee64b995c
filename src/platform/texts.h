// Every user-visible text of the program, addressed by number.
//
// The table (texttable.cpp) holds each text under its number. A long text may
// be stored as consecutive numbered pieces: a piece starts with "!", and
// LoadText appends the following numbers until a text without "!" ends it.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace orvane {

struct TextEntry {
    int number;
    const char* text;
};

// The table, sorted by number.
std::span<const TextEntry> TextTable();

// The text with this number, pieces joined. An unknown number is an internal
// error: every number the program uses is in the table.
std::string LoadText(int number);

// The text, or `fallback` when the table lacks it (never an internal error).
std::string LoadTextOr(int number, std::string_view fallback);

// True when the table has this number (for tests and assertions).
bool HasText(int number);

// Joins "!" pieces as LoadText does, but from a given table (tests use it).
std::string LoadTextFrom(std::span<const TextEntry> table, int number, bool* found);

}  // namespace orvane
