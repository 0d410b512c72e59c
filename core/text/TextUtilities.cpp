/*
 * Searches and compares terminated byte strings, and adapts the C library's qsort to a callback
 * held in a file-wide variable. qsort passes no context to its comparison, so SortWithCallback
 * stores the callback first and CompareByCallback fetches it for each pair.
 */
#include "core/text/TextUtilities.h"

#include <cstdlib>
#include <cstring>

namespace {

FcSortCallback g_sortCallback = nullptr;

} // namespace

const char* FindLastSubstring(const char* pattern, const char* text)
{
    if (!pattern || !text)
        return nullptr;
    const size_t textLength = std::strlen(text);
    const size_t patternLength = std::strlen(pattern);
    if (patternLength >= textLength)
        return nullptr;
    // From the last place the pattern fits down to the start.
    for (const char* p = text + (textLength - patternLength);; --p) {
        // Comparing before the start test lets offset 0 match and keeps p from stepping below
        // text; "ab" in "abcab" matches at once, at offset 3.
        if (std::memcmp(p, pattern, patternLength) == 0)
            return p;
        if (p == text)
            return nullptr;
    }
}

s32 CompareStrings(const char* a, const char* b)
{
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
    while (*x == *y) {
        if (*x == '\0')
            return 0;
        ++x;
        ++y;
    }
    return *x < *y ? -1 : 1;
}

void SetSortCallback(FcSortCallback callback)
{
    g_sortCallback = callback;
}

FcSortCallback GetSortCallback()
{
    return g_sortCallback;
}

s32 CompareByCallback(const void* a, const void* b)
{
    return g_sortCallback ? g_sortCallback(a, b) : 0;
}

void SortWithCallback(void* items, u32 count, u32 itemSize, FcSortCallback callback)
{
    // The callback stays current after the sort, and is replaced even when there is nothing to
    // sort.
    SetSortCallback(callback);
    if (items && count > 1 && itemSize > 0)
        std::qsort(items, count, itemSize, CompareByCallback);
}
