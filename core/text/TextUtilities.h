#pragma once

#include "core/CoreTypes.h"

// Small text helpers shared across the engine.

// The last occurrence of pattern in text, or null. A pattern as long as the
// text (or longer) is never found; an empty pattern in a non-empty text gives
// the text's terminator.
const char* FindLastSubstring(const char* pattern, const char* text);

// Byte-wise comparison (bytes unsigned, case matters): -1, 0 or 1.
s32 CompareStrings(const char* a, const char* b);

// Sorting with a comparison of the caller's choosing goes through one
// current callback for the whole program; a callback must not sort.
using FcSortCallback = s32 (*)(const void* a, const void* b);
void SetSortCallback(FcSortCallback callback);
FcSortCallback GetSortCallback();

// Hands both element pointers to the current callback (0 when none is set).
s32 CompareByCallback(const void* a, const void* b);

// Sets the callback and sorts count items of itemSize bytes with it.
void SortWithCallback(void* items, u32 count, u32 itemSize, FcSortCallback callback);
