#pragma once

#include "core/containers/FcListNode.h"

class FcModuleRegistry;

// The unit in which modules could be loaded by name and unloaded when none
// of their classes is in use. This program loads no code: every module is
// part of it, so libraries appear only when something enters one
// (FcModuleRegistry::EnterLibrary).
class FcModuleLibrary : public FcListNode {
public:
    // Copies the name; Name() is empty when the copy could not be made.
    FcModuleLibrary(const char* libraryName, FcModuleRegistry* registry);
    ~FcModuleLibrary() override;

    FcModuleLibrary* Next() const { return static_cast<FcModuleLibrary*>(next); }
    const char* Name() const { return m_name != nullptr ? m_name : ""; }

    // True when no class of this library's modules has live instances;
    // class objects (instances of class-object classes) do not count.
    bool CanUnload() const;

    void* handle = nullptr; // the platform's loaded image; never set here
    u32 reference_count = 0;

private:
    char* m_name = nullptr;
    FcModuleRegistry* m_registry;
};
