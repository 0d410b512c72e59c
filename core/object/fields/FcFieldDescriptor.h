#pragma once

#include "core/containers/FcListNode.h"

class FcTextSink;
class FiClass;
class FcTextSource;
class FiInputArchive;
class FiOutputArchive;

// What a binary reader may do in place of a field's Read, with exactly the
// reads, checks and results that Read would give over such an archive
// (FiInputArchive::StoresPlainBytes). Only a field type whose Read is the
// one described answers anything but kOwn, so a type derived from it that
// reads in its own way is never passed over.
struct FsFieldReadForm {
    enum Kind : u8 {
        kOwn,        // the field's Read
        kString,     // an FcString: the archive's String
        kObject,     // a pointer to a registered class: the archive's Object
        kPlainArray, // an FcArray of plain items: the archive's ReadPlainBlock
        kObjectArray, // an FcPOD32Array of pointers to a registered class:
                      // the count, then each reference as for kObject
    };
    Kind kind = kOwn;
    // kObject, kObjectArray: the class each reference is read as, and where
    // the FiObject part lies in an object of the member's class; a
    // reference that is not of that class is stored as null.
    FiClass* expected = nullptr;
    u32 object_part = 0;
    // kPlainArray: the bytes of an item, the message of a run beyond the
    // data, and the array's sizing. kObjectArray: the sizing alone (room
    // for n references, the new slots null, n of them counted).
    u32 item_size = 0;
    const char* beyond = nullptr;
    bool (*place)(void* array, u32 n, void** items) = nullptr;
};

// One reflected field of a class: the member's name as object files store
// it, where it lies in the object and its size. The field type (a class
// derived from this one) reads, writes, parses and prints the member. A
// class's descriptors form a list in declaration order, owned by its class
// object (FiClass::AddField).
//
// The object pointer handed to every operation is the object's FiObject
// part (what the object readers hold); offsets are taken from there.
class FcFieldDescriptor : public FcListNode {
public:
    FcFieldDescriptor(const char* name, u32 offset, u32 size) : m_name(name), m_offset(offset), m_size(size) {}

    // Parses the member's value from text.
    virtual void ParseText(void* object, FcTextSource& source) const = 0;
    // Names the field with FieldName, then reads the member.
    virtual void Read(void* object, FiInputArchive& archive) const = 0;
    virtual void PrintText(const void* object, FcTextSink& sink) const = 0;
    // Writes the member's value without its name.
    virtual void Write(const void* object, FiOutputArchive& archive) const = 0;
    virtual const char* TypeName() const = 0;
    // How many leading bytes of the member the binary object form stores as
    // they lie in memory (PlainBinaryForm.h), for readers and writers that
    // copy them without Read and Write; 0 when the member has its own form.
    virtual u32 GetPlainSize() const { return 0; }
    // How a binary reader may read the member without Read.
    virtual FsFieldReadForm GetReadForm() const { return {}; }

    const char* GetName() const { return m_name; }
    u32 GetOffset() const { return m_offset; }
    u32 GetSize() const { return m_size; }
    FcFieldDescriptor* GetNext() const { return static_cast<FcFieldDescriptor*>(next); }

protected:
    template <typename T>
    T& Member(void* object) const
    {
        return *reinterpret_cast<T*>(static_cast<char*>(object) + m_offset);
    }
    template <typename T>
    const T& Member(const void* object) const
    {
        return *reinterpret_cast<const T*>(static_cast<const char*>(object) + m_offset);
    }

private:
    const char* m_name;
    u32 m_offset;
    u32 m_size;
};
