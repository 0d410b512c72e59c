#pragma once

#include "core/containers/FcArray.h"
#include "core/string/FcString.h"

class FiInputArchive;
class FiInputFile;
class FiOutputArchive;
class FiOutputFile;

// How each of the twelve characters drives against the others: a risk (the
// chance that its driver keeps its line where another line crosses it, and
// how much damage it takes before it repairs) and a row of feelings towards
// every character (0-1 dislikes, 2 neutral, 3-4 likes), which the tactics
// read. One instance per process, loaded by the race server from
// "ai/personality.pai" or made with the defaults.
class qcAIPersonalityData {
public:
    static constexpr u32 kCharacters = 12;
    static constexpr const char* kFileName = "ai/personality.pai";
    // What a character outside 0 to 11 gets.
    static constexpr float kNeutralRisk = 0.5f;
    static constexpr u8 kNeutralFeeling = 2;

    struct sPersonality {
        float risk = 0.0f;
    };

    // Empty arrays; Load or SetDefaults fills them.
    qcAIPersonalityData() = default;

    // The first volume that opens "ai/personality.pai" gives the data. No
    // file gives the defaults without a word; a file that is damaged or
    // holds fewer than twelve personalities, or twelve rows of twelve
    // feelings, gives the defaults with a warning naming the file.
    void Load();
    // Reads the file's text form and takes it when it is complete; false with
    // the reason (naming the file by name) otherwise, the data unchanged.
    bool ReadFile(FiInputFile* file, const char* name, FcString& reason);
    // Twelve personalities and a 12 x 12 matrix of feelings.
    void SetDefaults();

    // The file's record: "feelings" (an "FcArray" of rows, each an "FcArray"
    // of bytes) and "personality" (an "FcArray" of
    // "qcAIPersonalityData::sPersonality" blocks with "risk"). The counts
    // read replace the arrays' counts; a personality whose block is absent
    // keeps its risk.
    void Read(FiInputArchive& archive);
    void Write(FiOutputArchive& archive) const;
    // The file's text form; false when a write failed.
    bool WriteFile(FiOutputFile* file) const;
    // Whether every character has its personality (a risk from 0 to 1) and
    // a full row of feelings; false with the reason otherwise.
    bool IsComplete(FcString& reason) const;

    // The risk of a character, kNeutralRisk outside 0 to 11.
    float GetRisk(u32 character) const;
    // How one character regards another, kNeutralFeeling when either lies
    // outside 0 to 11.
    u8 GetFeeling(u32 character, u32 other) const;

    FcArray<FcArray<u8>> feelings;
    FcArray<sPersonality> personality;
};

// The process's instance, made empty on first use.
qcAIPersonalityData& GetAIPersonalityData();

FiOutputArchive& Write(FiOutputArchive& archive, const qcAIPersonalityData::sPersonality& entry);
FiInputArchive& Read(FiInputArchive& archive, qcAIPersonalityData::sPersonality& entry);
