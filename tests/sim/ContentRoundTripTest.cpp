// Every file of the generated content survives the object-file readers and
// writers: an object file converted to the other form and back is the same
// file, byte for byte, and so is one loaded and saved again. (The tools' own
// round trip, and a race on its result: tests/tools/ContentToolsTest.cpp.)
#include "core/files/FcMemoryInputFile.h"
#include "core/files/FcMemoryOutputFile.h"
#include "core/object/FiObject.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "core/objectfile/FcBinaryObjectWriter.h"
#include "core/objectfile/FcObjectLoadScope.h"
#include "core/objectfile/FcXmlObjectReader.h"
#include "core/objectfile/FcXmlObjectWriter.h"
#include "core/objectfile/FiRecordFileForm.h"
#include "tests/sim/ContentVolumeSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

enum class eForm { kBinary, kText };

std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Loads the object tree from bytes of the form and saves it in the form
// wanted, as objfile convert does; empty with a failure when it cannot.
std::string Convert(const std::string& bytes, eForm from, eForm to, const std::string& name)
{
    FcObjectLoadScope loaded;
    FcMemoryInputFile in(bytes.data(), static_cast<u32>(bytes.size()));
    FiObject* root = nullptr;
    if (from == eForm::kBinary) {
        FsObjectLoadReport report;
        root = ReadBinaryObject(&in, FiObject::GetStaticClass(), report);
        EXPECT_EQ(report.status, FsObjectLoadReport::kLoaded) << name << ": " << report.message.GetChars();
    } else {
        FsXmlLoadReport report;
        root = ReadXmlObject(FiObject::GetStaticClass(), &in, report, name.c_str());
        EXPECT_EQ(report.status, FsObjectLoadReport::kLoaded) << name << ": " << report.message.GetChars();
        EXPECT_EQ(report.warnings, 0u) << name << ": " << report.warning.GetChars();
    }
    if (root == nullptr) {
        ADD_FAILURE() << name << ": no object read";
        return {};
    }
    FcMemoryOutputFile out;
    const bool written = to == eForm::kBinary ? WriteBinaryObject(&out, root, FiObject::GetStaticClass())
                                              : WriteXmlObject(&out, root, FiObject::GetStaticClass());
    EXPECT_TRUE(written) << name;
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

// The same for a file that holds one record of a registered form (the AI's
// tables) rather than an object tree.
std::string ConvertRecord(const std::string& bytes, const char* record, eForm from, eForm to, const std::string& name)
{
    std::unique_ptr<FiRecordFileForm> form(MakeRecordFileForm(record));
    if (form == nullptr) {
        ADD_FAILURE() << name << ": no record form " << record;
        return {};
    }
    FcMemoryInputFile in(bytes.data(), static_cast<u32>(bytes.size()));
    FcString error;
    const bool read = from == eForm::kBinary ? ReadBinaryRecord(&in, *form, error)
                                             : ReadXmlRecord(&in, name.c_str(), *form, error);
    if (!read) {
        ADD_FAILURE() << name << ": " << error.GetChars();
        return {};
    }
    FcMemoryOutputFile out;
    const bool written = to == eForm::kBinary ? WriteBinaryRecord(&out, *form) : WriteXmlRecord(&out, *form);
    EXPECT_TRUE(written) << name;
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

// The files that hold one record, by name, with their form and record form;
// the extension ".pai" is the AI's text object files.
struct sRecordContent {
    const char* file;
    eForm form;
    const char* record;
};
const sRecordContent kRecordContent[] = {
    {"personality.pai", eForm::kText, "personality"},
    {"steering_function.fab", eForm::kBinary, "steering_function"},
};

// The first difference, for the message.
std::string FirstDifference(const std::string& a, const std::string& b)
{
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) {
        ++i;
    }
    return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) + ", first difference at byte " +
           std::to_string(i);
}

// What mkcontent writes that is no object file, and why it has no
// round trip here. Any other kind of file fails the test until it has one.
struct sOtherContent {
    const char* extension;
    const char* why;
};
const sOtherContent kOtherContent[] = {
    {".csv", "localised text tables: one form only, read and never written back by the engine"},
    {".generated", "the build's stamp, not content"},
    {".xsb", "sound banks: a format of the audio engine's own, read and written back byte for byte in "
             "tests/services/GeneratedSoundContentTest"},
    {".xwb", "wave banks: as the sound banks"},
    {".xmv", "movies: a format of the movie library's own, read and written back byte for byte in "
             "tests/services/GeneratedSoundContentTest"},
    {".txt", "the credits: plain text the credits screen reads and never writes back; read in "
             "tests/screens/GalleryPicturesTest"},
    {".ico", "the saves' icon: handed to the storage device with each save, never read back"},
    {"bums.dat", "the water's ripple frames: raw bytes the water pass reads and never writes back; its frames "
                 "are checked in tests/graphics/RenderListPassesTest"},
};

} // namespace

namespace {

// Every file below folder: an object file survives both forms and a load and
// save, byte for byte (and so does its other form when every step is asked
// for); any other file is one of kOtherContent. The number of object files.
u32 CheckContentFolder(const std::string& folder, bool everyStep, const std::string& skippedEnding = "")
{
    u32 objectFiles = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) {
            continue;
        }
        const std::string name = entry.path().string();
        if (!skippedEnding.empty() && name.size() >= skippedEnding.size() &&
            name.compare(name.size() - skippedEnding.size(), skippedEnding.size(), skippedEnding) == 0) {
            continue;
        }
        // The front end's definition files are no object files: their own
        // readers' tests take them.
        if (entry.path().parent_path().filename() == "structure") {
            continue;
        }
        const std::string extension = entry.path().extension().string();
        const sRecordContent* record = nullptr;
        for (const sRecordContent& r : kRecordContent) {
            record = entry.path().filename() == r.file ? &r : record;
        }
        if (record == nullptr && extension != ".fab" && extension != ".xml" && extension != ".pai") {
            bool known = false;
            for (const sOtherContent& other : kOtherContent) {
                known = known || extension == other.extension || entry.path().filename() == other.extension;
            }
            EXPECT_TRUE(known) << name << ": content without a round-trip test";
            continue;
        }
        ++objectFiles;
        const eForm form = record != nullptr ? record->form : extension == ".fab" ? eForm::kBinary : eForm::kText;
        const eForm other = form == eForm::kBinary ? eForm::kText : eForm::kBinary;
        const std::string original = ReadBytes(entry.path());
        auto convert = [&](const std::string& bytes, eForm from, eForm to) {
            return record != nullptr ? ConvertRecord(bytes, record->record, from, to, name)
                                     : Convert(bytes, from, to, name);
        };

        const std::string saved = convert(original, form, form);
        EXPECT_TRUE(saved == original) << name << ": loaded and saved, " << FirstDifference(saved, original);

        const std::string converted = convert(original, form, other);
        const std::string back = convert(converted, other, form);
        EXPECT_TRUE(back == original) << name << ": converted and back, " << FirstDifference(back, original);
        if (everyStep) {
            const std::string again = convert(converted, other, other);
            EXPECT_TRUE(again == converted) << name << ": the converted form loaded and saved, "
                                            << FirstDifference(again, converted);
        }
    }
    return objectFiles;
}

} // namespace

TEST(ContentRoundTrip, EveryObjectFileSurvivesConversionAndLoadingAndSaving)
{
    EXPECT_GE(CheckContentFolder(GeneratedContentFolder(), true), 14u) << "two tracks and twelve blades at least";
}

// The tracks at eight times the detail (the build's content-detail8): the
// same forms, many more triangles and vertices (their text form, some 30 MB,
// is not read back a second time).
TEST(ContentRoundTrip, TheDetailedTracksSurviveConversionAndLoadingAndSaving)
{
    // The eight tracks' files and their look settings. Their render lists
    // come from the same writer as at the usual detail, checked there: read
    // again here at eight times the size they only cost time.
    EXPECT_EQ(CheckContentFolder(std::string(QV_BINARY_DIR) + "/content-detail8/tracks", false, "_render.fab"), 16u);
}
