#pragma once

#include "core/object/FcModuleRegistry.h"
#include "core/object/FiObject.h"

// Engine services are interfaces made by module name: the caller names the
// module of an implementation ("FStorageDeviceXbox") and gets the interface,
// never the implementation class. Module names compare byte for byte, and
// only classes registered in this program are found: no code is ever loaded
// by a name.

// An instance of the class of that module that implements Interface; null
// when the module has none or it cannot be made.
template <typename Interface>
Interface* CreateDevice(const char* moduleName)
{
    return static_cast<Interface*>(
        FcModuleRegistry::Instance()->CreateObjectFromModule(Interface::GetStaticClass(), moduleName));
}

// Releases a service made by CreateDevice with the module name that made it;
// the holder is null afterwards (a null holder does nothing).
template <typename Interface>
void DestroyDevice(Interface*& holder, const char* moduleName)
{
    FiObject* object = holder;
    holder = nullptr;
    FcModuleRegistry::Instance()->DestroyInModule(object, moduleName);
}

// A service together with the module name that made it, so that the release
// always gets the name of the creation.
template <typename Interface>
class TcDeviceHolder {
public:
    TcDeviceHolder() = default;
    TcDeviceHolder(const TcDeviceHolder&) = delete;
    TcDeviceHolder& operator=(const TcDeviceHolder&) = delete;
    ~TcDeviceHolder() { Destroy(); }

    // Releases a service already held, then makes the new one; false when
    // none was made.
    bool Create(const char* moduleName)
    {
        Destroy();
        m_device = CreateDevice<Interface>(moduleName);
        m_module = m_device != nullptr ? moduleName : nullptr;
        return m_device != nullptr;
    }
    void Destroy()
    {
        DestroyDevice(m_device, m_module);
        m_module = nullptr;
    }

    Interface* Get() const { return m_device; }
    Interface* operator->() const { return m_device; }
    // The constant name given to Create.
    const char* GetModuleName() const { return m_module; }

private:
    Interface* m_device = nullptr;
    const char* m_module = nullptr;
};
