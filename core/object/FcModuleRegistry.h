#pragma once

#include "core/CoreTypes.h"

class FcModule;
class FcModuleLibrary;
class FcString;
class FiClass;
class FiObject;

// The registry of modules, classes and module libraries, and a small table of
// live tuning objects. The program has one (Instance), made on first use and
// never torn down: the program ends without running exit-time teardown.
// Tests may make registries of their own; those clean up when destroyed.
//
// Nothing here locks: registration and lookups run on the program's thread.
class FcModuleRegistry {
public:
    static constexpr u32 kLiveObjectCapacity = 128;

    static FcModuleRegistry* Instance();

    FcModuleRegistry();
    ~FcModuleRegistry();
    FcModuleRegistry(const FcModuleRegistry&) = delete;
    FcModuleRegistry& operator=(const FcModuleRegistry&) = delete;

    // Modules. Names compare regardless of case (ASCII letters only); a name
    // registered twice yields the first module and its kinds stay. Null when
    // the name is null or memory runs out.
    FcModule* RegisterModule(const char* name, u32 buildKind, u32 linkKind, const char* platform);
    void UnregisterModule(const char* name);
    FcModule* FindModule(const char* name) const;
    FcModule* GetModules() const { return m_modules; }

    // Classes, found by exact, case-sensitive name; null when none.
    FiClass* FindClass(const char* name) const;
    FiClass* FindClass(const FcString& name) const;
    FiClass* GetClasses() const { return m_classes; }
    // Puts the class object at the head of the list unless its name is
    // listed already (FiClass::Register does this).
    bool EnterClass(FiClass* c);
    // Finds the class listed under that name, moves the head past it and
    // destroys it; false when no such class is listed.
    bool UnregisterClass(const FcString& name);

    // Live tuning objects: the first kLiveObjectCapacity are kept in order;
    // further ones are ignored silently.
    void AddLiveObject(FiObject* object);
    void RemoveLiveObject(FiObject* object);
    u32 GetLiveObjectCount() const { return static_cast<u32>(m_liveObjectsEnd - m_liveObjects); }
    FiObject* GetLiveObject(u32 index) const { return index < GetLiveObjectCount() ? m_liveObjects[index] : nullptr; }

    // Module libraries. Library names compare regardless of case.
    //
    // LoadLibrary never loads code: a module name may come from a data file,
    // and a name in a file must not be able to run anything. It yields the
    // library already entered under that name (one more reference), else null.
    FcModuleLibrary* LoadLibrary(const char* name);
    // The entered library of that name nearest the end of the list, or null.
    FcModuleLibrary* FindLibrary(const char* name) const;
    // Drops one reference of a listed library; with none left and no class
    // in use it is unlinked and deleted. Unlisted libraries change nothing.
    void ReleaseLibrary(FcModuleLibrary* library);
    // Deletes every library without references whose classes are not in use.
    void UnloadIdleLibraries();
    FcModuleLibrary* GetLibraries() const { return m_libraries; }

    // What a loader of module images would do after loading one: enter a
    // library of that name with one reference at the head of the list.
    // Modules registered while it is the loading library are stamped with it.
    FcModuleLibrary* EnterLibrary(const char* name);
    void SetLoadingLibrary(FcModuleLibrary* library) { m_loadingLibrary = library; }
    FcModuleLibrary* GetLoadingLibrary() const { return m_loadingLibrary; }

    // Services by module name. CreateObjectFromModule makes an instance of every
    // listed class that derives from the interface (not the interface itself)
    // and whose module bears exactly that name (byte for byte, case counts),
    // and keeps the last one made that is an instance of the interface; the
    // others are destroyed again. Null when none is made. A library entered
    // under the module name is held while the instance lives.
    FiObject* CreateObjectFromModule(const FiClass* interfaceClass, const char* moduleName);
    // Destroys what CreateObjectFromModule made and sets the holder to null (a null
    // holder does nothing); releases the library that its module came from.
    void DestroyInModule(FiObject*& holder, const char* moduleName);

    // Exit-time teardown: destroys every listed class object, head first,
    // then deletes every library. Modules stay (each getter's stub removes
    // its own).
    void DestroyAll();

private:
    bool IsListedLibrary(const FcModuleLibrary* library) const;
    void DeleteLibrary(FcModuleLibrary* library);

    FcModule* m_modules = nullptr;
    FiClass* m_classes = nullptr;
    FcModuleLibrary* m_libraries = nullptr;
    FiObject* m_liveObjects[kLiveObjectCapacity] = {};
    FiObject** m_liveObjectsEnd = m_liveObjects;
    FcModuleLibrary* m_loadingLibrary = nullptr;

    friend class FiClass;
};
