#pragma once

#include "core/archive/FiInputArchive.h"
#include "core/objectfile/FcObjectLoadScope.h"
#include "core/objectfile/FcObjectReadList.h"
#include "core/string/FcString.h"

class FcXmlTokenizer;
class FiClass;
class FiInputFile;
class FiObject;

// What became of a text object load (FsObjectLoadReport: the status, and in
// message the error that stopped it), and the warnings: what was passed
// over by design (an object of an unknown class, a value of another type, an
// element that names no field), counted, the first one kept. Messages say
// where, as "file: line N: what".
struct FsXmlLoadReport : FsObjectLoadReport {
    FcString warning;
    u32 warnings = 0;
};

// The reading side of the archive interface for text object files (".xml").
// Each value is an element named by the pending field name whose first
// attribute gives its type; the field elements of an object may come in any
// order and are matched to the class's fields by name. As in the binary
// form, an object element whose class knows a live instance of its name (a
// shared resource) stands for that instance, which is neither made again
// nor filled from the element; an include goes by the name of its file.
//
// Elements named kUnnamedElement match any pending name: the writer uses it
// for values that no serialiser named (members of records, items of arrays),
// which the reader then takes in serialiser order.
//
// Malformed text fails the archive (Fail) with the line it was met on: a
// number that is not one, a list with more or fewer numbers than asked for,
// an end tag that closes another element, a file that ends inside an
// element, elements nested too deep, an include that may not be loaded (a
// path outside the content volumes, a cycle) or that is damaged. Once
// failed, the reader reads nothing more, and the objects it made (and those
// its includes made) are destroyed with it unless its top-level Object
// succeeded.
class FcXmlObjectReader : public FiInputArchive {
public:
    static constexpr const char* kUnnamedElement = "_";
    // Elements open at once, over a file and the files it includes; deeper
    // nesting fails the read (it would otherwise recurse without bound
    // through the serialisers). Room for a chain of as many objects as a
    // binary object file may nest, each in a field of the one before.
    static constexpr u32 kMaxDepth = 10000;
    // Characters kept of the module, class, name and include attributes.
    static constexpr u32 kAttributeRoom = 512;

    // The tokenizer is not owned; fileName names the file in messages (may
    // be empty).
    FcXmlObjectReader(FcXmlTokenizer* tokenizer, const char* fileName);
    ~FcXmlObjectReader() override;

    bool BeginBlock(const char* typeName) override;
    void EndBlock() override;
    void Object(FiClass* expected, FiObject** reference) override;
    void Int16Array(s16* items, u32 count) override;
    void Nat16Array(u16* items, u32 count) override;
    void Int32Array(s32* items, u32 count) override;
    void Nat32Array(u32* items, u32 count) override;
    void Float32Array(float* items, u32 count) override;
    void Nat8Array(u8* bytes, u32 count) override;
    void UnicodeString(FcUnicodeString& value) override;
    void String(FcString& value) override;
    void Bool(bool* value) override;
    void Float64(double* value) override;
    void Float32(float* value) override;
    void Nat32(u32* value) override;
    void Nat16(u16* value) override;
    void Nat8(u8* value) override;
    void Int16(s16* value) override;
    void Int8(s8* value) override;
    void Int32(s32* value) override;
    void FieldName(const char* name) override { m_pendingName = name; }
    // The bytes of the file not yet read: every value takes at least one.
    u32 Remaining() const override;

    const FcObjectReadList& GetObjectsRead() const { return m_objects; }
    // The status, the error (empty when none) and the warnings, each with
    // file and line.
    const FsXmlLoadReport& GetReport();

    // True once an object element has been opened.
    bool OpenedObjectElement() const { return m_openedObject; }

    // Reads the fields of the object from the elements inside its element.
    void ReadFields(FiObject* object);

private:
    // The object of the new-object element whose attributes follow: the
    // live object of its name when its class finds one, else the one its
    // include names, else a new one; null when its module or class is
    // unknown or unfit. created tells that it was made here, to be filled
    // from the element.
    FiObject* ResolveObject(FiClass* expected, bool& created);
    // The path is the include attribute's value; each '\' becomes '/' in place.
    // Fails the read with the message of an include that failed or was
    // refused, adding the place of the include when asked.
    void FailInclude(const FcString& message, bool refused, bool addPlace);
    FiObject* Include(char* path, FiClass* expected);
    // The element text, checked to be a whole number; false (and failed)
    // when it is not.
    bool ReadSignedText(const char* type, s32& value);
    bool ReadUnsignedText(const char* type, u32& value);
    bool ReadDoubleText(const char* type, double& value);
    void CheckList(u32 found, u32 count);
    // Takes the tokenizer's error, when it noted one, as the archive's.
    bool CheckTokenizer();
    void Error(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Warn(const char* format, ...) __attribute__((format(printf, 2, 3)));

    FcXmlTokenizer* m_tokenizer;
    const char* m_pendingName = "p_root";
    const char* m_fileName;
    FcObjectReadList m_objects;
    u32 m_depth = 0;
    bool m_openedObject = false;
    bool m_refused = false;
    FsXmlLoadReport m_report;
    // Owns what this reader makes until its top-level Object succeeds.
    FcObjectLoadScope m_scope;
};

// Replaces the references the writer puts into text ("&lt;" "&gt;" "&amp;"
// "&quot;" "&apos;", "&#N;" and "&#xN;" for a byte) by their bytes, in place;
// answers the new length. An '&' that starts none of these stays as it is.
u32 DecodeXmlReferences(char* text, u32 length);

// A tokenizer on the file, a reader on it, one Object: the object read, or
// null. Everything the read made is destroyed again when it fails. The
// report's messages name the file by name, or by the file's own name.
FiObject* ReadXmlObject(FiClass* expected, FiInputFile* file);
FiObject* ReadXmlObject(FiClass* expected, FiInputFile* file, FsXmlLoadReport& report, const char* name = nullptr);

// The first volume of the volume list that opens the name; null when none
// does (kNotFound), when the name may not be loaded (kRefused: see
// FcObjectFileChain) or when the load fails (kFailed). The file is closed
// before returning.
FiObject* LoadXmlObjectFile(const char* name, FiClass* expected);
FiObject* LoadXmlObjectFile(const char* name, FiClass* expected, FsXmlLoadReport& report);
