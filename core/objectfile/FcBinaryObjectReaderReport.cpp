// What a load tells: its failure in words, why a root reads as null, a
// load by reference refused; and the loads themselves, from a stream or by
// name through the volumes.
#include "core/objectfile/FcBinaryObjectReader.h"

#include "core/files/FcFileVolumeList.h"
#include "core/files/FiInputFile.h"
#include "core/object/FiClass.h"
#include "core/objectfile/FcObjectFileChain.h"

namespace {

void AppendNumber(FcString& text, u32 value)
{
    char digits[11];
    u32 n = sizeof(digits) - 1;
    digits[n] = 0;
    do {
        digits[--n] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    text += digits + n;
}

} // namespace

FcString FcBinaryObjectReader::DescribeFailure() const
{
    FcString text;
    if (!HasFailed()) {
        return text;
    }
    if (m_refused || !m_refusal.IsEmpty()) {
        // The refusal says why and names the files itself; so does a fault
        // of the objects' links.
        return m_refusal;
    }
    text = FailReason() != nullptr ? FailReason() : "read failed";
    // A header that is not sound has no place worth naming.
    if (!m_headerFault) {
        text += " at byte ";
        AppendNumber(text, m_position - m_base);
    }
    return text;
}

bool FcBinaryObjectReader::DescribeRoot(u32 classIndex, FiClass* expected)
{
    // Elsewhere in the tree such a record reads as null and the rest goes
    // on; as the root it would leave nothing at all.
    const sClassEntry& entry = m_classes.items[classIndex];
    FcString name;
    if (!TableString(m_classNames.items[classIndex], name, true)) {
        return false;
    }
    if (entry.c == nullptr) {
        m_nullRoot = FcString("the root object's class ") + name + " is not known";
        Fail(m_nullRoot.GetChars());
        return false;
    }
    if (!ClassFitsExpected(entry.c, expected)) {
        m_nullRoot = FcString("the file holds a ") + name + " where a " + expected->GetName() + " is expected";
    } else if (entry.load_policy != FiClass::kLoadCreateOnly && entry.load_policy != FiClass::kLoadNormal) {
        m_nullRoot = FcString("the root object's class ") + name + " is left out by its load policy";
    }
    return true;
}

FiObject* FcBinaryObjectReader::LoadByReference(const FcString& name, FiClass* expected)
{
    if (name.IsEmpty()) {
        return nullptr;
    }
    FsObjectLoadReport report;
    FiObject* object = LoadBinaryObjectFile(name, expected, report);
    if (report.status == FsObjectLoadReport::kRefused) {
        m_refused = true;
        m_refusal = report.message;
        Fail("an object stored by reference names a file that may not be loaded");
        return nullptr;
    }
    return object;
}

FiObject* ReadBinaryObject(FiInputFile* file, FiClass* expected)
{
    FsObjectLoadReport report;
    return ReadBinaryObject(file, expected, report);
}

FiObject* ReadBinaryObject(FiInputFile* file, FiClass* expected, FsObjectLoadReport& report)
{
    FcBinaryObjectReader reader(file);
    FiObject* object = nullptr;
    reader.Object(expected, &object);
    if (reader.Failed()) {
        report.status = reader.WasRefused() ? FsObjectLoadReport::kRefused : FsObjectLoadReport::kFailed;
        report.message = reader.DescribeFailure();
        return nullptr;
    }
    report.status = FsObjectLoadReport::kLoaded;
    report.message = object == nullptr ? reader.GetNullRootReason() : FcString();
    return object;
}

FiObject* LoadBinaryObjectFile(const char* name, FiClass* expected)
{
    FsObjectLoadReport report;
    return LoadBinaryObjectFile(FcString(name), expected, report);
}

FiObject* LoadBinaryObjectFile(const char* name, FiClass* expected, FsObjectLoadReport& report)
{
    return LoadBinaryObjectFile(FcString(name), expected, report);
}

FiObject* LoadBinaryObjectFile(const FcString& name, FiClass* expected, FsObjectLoadReport& report)
{
    if (name.IsEmpty()) {
        report.status = FsObjectLoadReport::kNotFound;
        report.message = "no object file name";
        return nullptr;
    }
    const FcObjectFileChain chain(name.GetChars());
    if (!chain.Entered()) {
        report.status = FsObjectLoadReport::kRefused;
        report.message = FcObjectFileChain::DescribeRefusal(name.GetChars());
        return nullptr;
    }
    FiInputFile* file = FcFileVolumeList::Instance().OpenRead(name);
    if (file == nullptr) {
        report.status = FsObjectLoadReport::kNotFound;
        report.message = name + ": no volume opens the file";
        return nullptr;
    }
    FiObject* object = ReadBinaryObject(file, expected, report);
    delete file;
    // A refusal met further in names its own files.
    if (report.status == FsObjectLoadReport::kFailed) {
        report.message = name + ": " + report.message;
    }
    return report.status == FsObjectLoadReport::kLoaded ? object : nullptr;
}
