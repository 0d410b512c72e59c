#pragma once

#include "core/CoreTypes.h"

#include <cstring>

// What FcString and FcUnicodeString share, written once: a string is one
// pointer to a shared, reference-counted representation (Rep). Copying counts
// one more holder; every change builds a new representation, so characters
// that another holder sees never change (copy on write). Every operation that
// replaces the representation counts the new one before it releases the old.
//
// Out of memory: an operation that builds a new string gives the empty
// string, one that changes a string in place leaves it as it was.
template <typename Derived, typename Rep, typename Char>
class TcString {
public:
    TcString() : m_rep(Rep::GetEmpty()) { m_rep->AddReference(); }
    TcString(const TcString& other) : m_rep(other.m_rep) { m_rep->AddReference(); }
    // Takes the other's representation; the other becomes empty.
    TcString(TcString&& other) noexcept : m_rep(other.m_rep)
    {
        other.m_rep = Rep::GetEmpty();
        other.m_rep->AddReference();
    }
    // Null or empty text: the empty string.
    TcString(const Char* text) : m_rep(Rep::CreateFromText(text))
    {
        if (!m_rep) {
            m_rep = Rep::GetEmpty();
        }
        m_rep->AddReference();
    }
    ~TcString()
    {
        if (m_rep) {
            m_rep->Release();
        }
    }

    Derived& operator=(const TcString& other)
    {
        Replace(other.m_rep);
        return Self();
    }
    Derived& operator=(TcString&& other) noexcept
    {
        if (this != &other) {
            Rep* old = m_rep;
            m_rep = other.m_rep;
            other.m_rep = Rep::GetEmpty();
            other.m_rep->AddReference();
            if (old) {
                old->Release();
            }
        }
        return Self();
    }
    Derived& operator=(const Char* text)
    {
        if (!Replace(Rep::CreateFromText(text))) {
            Clear();
        }
        return Self();
    }

    // Null or empty text, or an empty string: unchanged.
    Derived& Append(const Char* text)
    {
        const u32 n = Rep::TextLength(text);
        if (n != 0) {
            Replace(Rep::CreateJoined(m_rep->characters, m_rep->length, text, n));
        }
        return Self();
    }
    Derived& Append(const TcString& other)
    {
        if (other.m_rep->length != 0) {
            Replace(Rep::CreateJoined(m_rep->characters, m_rep->length, other.m_rep->characters,
                                      other.m_rep->length));
        }
        return Self();
    }
    Derived& operator+=(const Char* text) { return Append(text); }
    Derived& operator+=(const TcString& other) { return Append(other); }

    friend Derived operator+(const Derived& a, const Derived& b)
    {
        if (a.IsEmpty()) {
            return b;
        }
        if (b.IsEmpty()) {
            return a;
        }
        return Adopt(Rep::CreateJoined(a.GetChars(), a.GetLength(), b.GetChars(), b.GetLength()));
    }
    friend Derived operator+(const Derived& a, const Char* text)
    {
        if (a.IsEmpty()) {
            return Derived(text);
        }
        if (!text) {
            return a;
        }
        return Adopt(Rep::CreateJoined(a.GetChars(), a.GetLength(), text, Rep::TextLength(text)));
    }
    friend Derived operator+(const Char* text, const Derived& b)
    {
        if (b.IsEmpty()) {
            return Derived(text);
        }
        if (!text) {
            return b;
        }
        return Adopt(Rep::CreateJoined(text, Rep::TextLength(text), b.GetChars(), b.GetLength()));
    }

    // Same buffer: equal; different lengths: unequal; else the characters.
    friend bool operator==(const Derived& a, const Derived& b)
    {
        const Rep* x = a.m_rep;
        const Rep* y = b.m_rep;
        if (x->characters == y->characters) {
            return true;
        }
        return x->length == y->length && std::memcmp(x->characters, y->characters, x->length * sizeof(Char)) == 0;
    }
    // Null text: unequal. Else the characters up to the terminator.
    friend bool operator==(const Derived& a, const Char* text)
    {
        if (!text) {
            return false;
        }
        const Char* c = a.m_rep->characters;
        if constexpr (sizeof(Char) == 1) {
            return std::strcmp(c, text) == 0;
        } else {
            for (u32 i = 0;; ++i) {
                if (c[i] != text[i]) {
                    return false;
                }
                if (text[i] == 0) {
                    return true;
                }
            }
        }
    }

    // The string becomes empty.
    void Clear() { Replace(Rep::GetEmpty()); }

    // Copy on write: a shared representation (count 2 or more) is replaced
    // by a private copy; the empty one is never copied. False only when the
    // copy could not be made (the string then still shares).
    bool Unshare()
    {
        if (m_rep->reference_count < 2 || m_rep->IsEmptyRep()) {
            return true;
        }
        return Replace(Rep::CreateJoined(m_rep->characters, m_rep->length, nullptr, 0));
    }

    const Char* GetChars() const { return m_rep->characters; }
    u32 GetLength() const { return m_rep->length; }
    bool IsEmpty() const { return m_rep->length == 0; }
    Rep* GetRep() const { return m_rep; }

    // Holds rep (counted) and releases what it held; null leaves it
    // unchanged and gives false. The same as assigning Adopt(rep), without
    // the passing empty strings: readers that make strings by the hundred
    // thousand use it.
    bool Hold(Rep* rep) { return Replace(rep); }

    // A string holding rep (counted); null gives the empty string.
    static Derived Adopt(Rep* rep) { return Derived(HoldRep{}, rep); }

    // The constructor behind Adopt: made holding rep straight away, so
    // that the shared empty representation's count is not touched on the
    // way (null: the empty string).
    struct HoldRep {};
    TcString(HoldRep, Rep* rep) : m_rep(rep != nullptr ? rep : Rep::GetEmpty()) { m_rep->AddReference(); }

protected:
    // Counts rep, then releases the old representation. Null: unchanged, false.
    bool Replace(Rep* rep)
    {
        if (!rep) {
            return false;
        }
        rep->AddReference();
        if (m_rep) {
            m_rep->Release();
        }
        m_rep = rep;
        return true;
    }

private:
    Derived& Self() { return static_cast<Derived&>(*this); }

    Rep* m_rep;
};
