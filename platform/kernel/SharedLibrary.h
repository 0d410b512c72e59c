#pragma once

#include <string>

namespace platform {

// A shared library opened when the program first needs it rather than at its
// start: a program that never signs a save or writes a picture does not pay
// for loading and relocating the library. Named by its file name (the soname
// its headers were built for), found where the dynamic loader looks. It stays
// loaded until the program ends, since the library may have registered
// handlers of its own for the program's exit.
class SharedLibrary {
public:
    explicit SharedLibrary(const char* fileName);
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    bool IsOpen() const { return m_handle != nullptr; }
    // Why the library or one of its functions could not be found.
    const std::string& GetError() const { return m_error; }

    // Sets the function to the library's entry of that name; false (and the
    // error noted) when the library lacks it or is not open.
    template <typename Function>
    bool Find(const char* name, Function& function)
    {
        void* entry = FindEntry(name);
        function = reinterpret_cast<Function>(entry);
        return entry != nullptr;
    }

private:
    void* FindEntry(const char* name);

    void* m_handle = nullptr;
    std::string m_error;
};

} // namespace platform
