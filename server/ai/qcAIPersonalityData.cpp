/*
 * Fills, checks, reads and writes the characters' risks and their feelings towards each other.
 * Load opens the file and passes it to ReadFile, which parses into a separate PersonalityFile,
 * tests it with IsComplete and then copies the arrays over; on a missing file or a failure Load
 * calls SetDefaults. The getters check their indexes against the arrays' real counts, so they give
 * neutral values before Load or when memory ran out.
 */
#include "server/ai/qcAIPersonalityData.h"

#include "core/archive/FcRecordReader.h"
#include "core/archive/FcRecordWriter.h"
#include "core/files/FcFileVolumeList.h"
#include "core/files/FiInputFile.h"
#include "core/objectfile/FiRecordFileForm.h"
#include "sim/ai/AIDataWarning.h"

#include <cstdio>

#include <new>

namespace {

constexpr u32 kN = qcAIPersonalityData::kCharacters;

// Row: the character who feels; column: the other character.
const u8 kDefaultFeelings[kN][kN] = {
    {2, 2, 3, 2, 1, 2, 3, 2, 3, 2, 2, 1}, {2, 2, 2, 2, 1, 1, 3, 2, 3, 2, 1, 1},
    {3, 3, 2, 2, 1, 2, 3, 2, 3, 1, 2, 2}, {2, 2, 2, 2, 1, 2, 3, 2, 3, 2, 2, 2},
    {1, 1, 1, 1, 2, 2, 1, 1, 1, 1, 1, 0}, {2, 2, 1, 2, 1, 2, 2, 2, 1, 0, 3, 3},
    {2, 2, 2, 2, 1, 1, 2, 3, 3, 1, 3, 0}, {2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 1, 0},
    {3, 2, 2, 3, 1, 2, 3, 3, 2, 2, 2, 1}, {3, 0, 3, 2, 1, 0, 2, 3, 2, 2, 1, 1},
    {2, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2}, {0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 2},
};

float DefaultRisk(u32 character)
{
    // Characters 0 and 4 take the two ends of the range, and the other ten get 0.5, the same as
    // kNeutralRisk.
    return character == 0 ? 0.0f : character == 4 ? 1.0f : 0.5f;
}

// The personality file as a record file, for the object-file tool.
class PersonalityFile final : public FiRecordFileForm {
public:
    PersonalityFile() = default;
    // Writes another's data.
    explicit PersonalityFile(const qcAIPersonalityData& source) : m_source(&source) {}
    void Read(FiInputArchive& archive) override { data.Read(archive); }
    // With a source set, writing goes through the pointer to the caller's object and the own data
    // member is not used, so that object must outlive this one.
    void Write(FiOutputArchive& archive) const override { (m_source != nullptr ? *m_source : data).Write(archive); }

    qcAIPersonalityData data;

private:
    const qcAIPersonalityData* m_source = nullptr;
};

FiRecordFileForm* MakePersonalityFile()
{
    return new (std::nothrow) PersonalityFile();
}

// The registration runs while the program's statics are initialised; the bool exists only to hold
// the call, hence maybe_unused.
[[maybe_unused]] const bool s_personalityFormRegistered =
    RegisterRecordFileForm("personality", "the characters' AI personalities (ai/personality.pai)", MakePersonalityFile);

} // namespace

constexpr auto kPersonalityFields = [](auto& io, auto& entry) {
    io("risk", entry.risk);
};

FiOutputArchive& Write(FiOutputArchive& archive, const qcAIPersonalityData::sPersonality& entry)
{
    return FcWriteRecord(archive, "qcAIPersonalityData::sPersonality", entry, kPersonalityFields);
}

FiInputArchive& Read(FiInputArchive& archive, qcAIPersonalityData::sPersonality& entry)
{
    return FcReadRecord(archive, "qcAIPersonalityData::sPersonality", entry, kPersonalityFields);
}

qcAIPersonalityData& GetAIPersonalityData()
{
    static qcAIPersonalityData data;
    return data;
}

void qcAIPersonalityData::SetDefaults()
{
    // The counts go to zero first, so a failed allocation leaves empty or short arrays, for which
    // the getters return neutral values, rather than a mix with older data.
    feelings.count = 0;
    personality.count = 0;
    if (!feelings.SetCapacity(kN) || !personality.SetCapacity(kN)) {
        return;
    }
    for (u32 i = 0; i < kN; ++i) {
        FcArray<u8>* row = feelings.Add(FcArray<u8>());
        if (row == nullptr || !row->SetCapacity(kN)) {
            return;
        }
        for (u32 j = 0; j < kN; ++j) {
            row->Add(kDefaultFeelings[i][j]);
        }
        personality.Add({DefaultRisk(i)});
    }
}

void qcAIPersonalityData::Read(FiInputArchive& archive)
{
    archive.FieldName("feelings");
    feelings.Read(archive);
    archive.FieldName("personality");
    personality.Read(archive);
}

void qcAIPersonalityData::Write(FiOutputArchive& archive) const
{
    archive.FieldName("feelings");
    feelings.Write(archive);
    archive.FieldName("personality");
    personality.Write(archive);
}

bool qcAIPersonalityData::WriteFile(FiOutputFile* file) const
{
    return WriteXmlRecord(file, PersonalityFile(*this));
}

bool qcAIPersonalityData::IsComplete(FcString& reason) const
{
    // Only a shortfall is refused: thirteen entries pass, and the getters ignore what lies beyond
    // index 11.
    if (personality.count < kN) {
        reason = "fewer than twelve personalities";
        return false;
    }
    if (feelings.count < kN) {
        reason = "fewer than twelve rows of feelings";
        return false;
    }
    for (u32 i = 0; i < kN; ++i) {
        if (feelings[i].count < kN) {
            reason = "a row of feelings holds fewer than twelve characters";
            return false;
        }
    }
    // A risk is a chance: anything else is no personality a race can use.
    for (u32 i = 0; i < kN; ++i) {
        // The test is a negated range so that a NaN, which fails both comparisons, is refused as
        // well.
        if (!(personality[i].risk >= 0.0f && personality[i].risk <= 1.0f)) {
            char text[96];
            std::snprintf(text, sizeof text, "the risk %g of character %u lies outside 0 to 1",
                          static_cast<double>(personality[i].risk), i);
            reason = text;
            return false;
        }
    }
    return true;
}

float qcAIPersonalityData::GetRisk(u32 character) const
{
    return character < kN && character < personality.count ? personality[character].risk : kNeutralRisk;
}

u8 qcAIPersonalityData::GetFeeling(u32 character, u32 other) const
{
    // The order of the tests matters: feelings[character] is indexed only once character is known
    // to be below feelings.count.
    if (character >= kN || other >= kN || character >= feelings.count || other >= feelings[character].count) {
        return kNeutralFeeling;
    }
    return feelings[character][other];
}

bool qcAIPersonalityData::ReadFile(FiInputFile* file, const char* name, FcString& reason)
{
    // Read aside, so that a file that falls short leaves nothing of itself.
    PersonalityFile loaded;
    // IsComplete runs only after a successful read, so reason comes from whichever step failed
    // first.
    if (!ReadXmlRecord(file, name, loaded, reason) || !loaded.data.IsComplete(reason)) {
        return false;
    }
    if (!feelings.Assign(loaded.data.feelings) || !personality.Assign(loaded.data.personality)) {
        reason = "out of memory";
        return false;
    }
    return true;
}

void qcAIPersonalityData::Load()
{
    const FcString name(kFileName);
    FiInputFile* file = FcFileVolumeList::Instance().OpenRead(name);
    if (file == nullptr) {
        SetDefaults();
        return;
    }
    FcString reason;
    const bool read = ReadFile(file, kFileName, reason);
    // The file is deleted on success and on failure alike, before the result is looked at.
    delete file;
    if (!read) {
        WarnAIDataDefaults(name, reason);
        SetDefaults();
    }
}
