// savechurn: overwrites one save again and again through the storage device,
// and checks what a save holds. It exercises the all-or-nothing saves: a run
// of "write" may be stopped at any moment (even with SIGKILL), after which
// "check" must find the save whole, holding one generation or the next.
#include "core/object/ClassRegistration.h"
#include "core/time/FsFileTime.h"
#include "platform/settings/ProgramOptions.h"
#include "services/network/NetworkBytes.h"
#include "services/storage/FiStorageDevice.h"
#include "services/storage/fcStorageDeviceXbox.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Saves numbered generations over one another under one name, or loads that save and works out
// from its contents whether it is whole. Pattern derives bytes from a generation number. Write
// puts number and bytes into a txChurnRecord and repeats the number and the first bytes in the
// extra block; Check rebuilds the bytes from the loaded number and compares both places. The two
// functions must therefore agree on the pattern and on the layout of the extra block.
constexpr const char* kProgram = "savechurn";
constexpr const char* kModule = "FStorageDeviceXbox";

const char* const kUsage =
    "usage: savechurn [option...] write NAME\n"
    "       savechurn [option...] check NAME\n";

const char* const kAbout =
    "\n"
    "write  saves the generations --start to --start + --count - 1 as the save NAME,\n"
    "       one after the other, each replacing the last, and prints each\n"
    "       generation once it is saved (\"saved G\").\n"
    "check  loads the save NAME and prints its generation (\"generation G\"); the\n"
    "       saved object and the extra block must agree and hold their pattern.\n"
    "\n"
    "Saves go to the save drive u: (--save-dir). Failures go to standard error and\n"
    "exit with status 1.\n";

// Bytes that follow from the generation, so a mix of two saves shows.
std::vector<u8> Pattern(u32 generation, u32 size)
{
    std::vector<u8> bytes(size);
    for (u32 i = 0; i < size; ++i) {
        // Generation 1 begins 167, 198, 229, 4 (260 cut to a byte). The i >> 8 term shifts the
        // sequence by one every 256 bytes, so neighbouring blocks differ. Generations 256 apart
        // get equal bytes, and then only the stored number tells them apart.
        bytes[i] = static_cast<u8>((generation * 167u + i * 31u + (i >> 8)) & 0xFF);
    }
    return bytes;
}

} // namespace

FC_DEFINE_MODULE(GetSaveChurnModule, "FSaveChurn")

// The saved object: a generation and a block of pattern bytes.
class txChurnRecord : public FiObject {
    FC_DECLARE_CLASS(txChurnRecord);

public:
    // Also written to the first four bytes of the extra block; Check wants the two to be equal.
    u32 generation = 0;
    FcArray<u8> filler;
};

FC_DEFINE_CLASS(txChurnRecord, FiObject, GetSaveChurnModule)
{
    FC_FIELD(generation);
    FC_FIELD(filler);
}

namespace {

int Write(FiStorageDevice& device, const FcUnicodeString& name, u32 start, u32 count, u32 size)
{
    // With start 5 and count 3 this saves 5, 6 and 7. The limits in main keep the sum at
    // 1001000000 or less, so it does not wrap in a u32.
    for (u32 g = start; g < start + count; ++g) {
        txChurnRecord* record = txChurnRecord::Create();
        const std::vector<u8> pattern = Pattern(g, size);
        for (u8 byte : pattern) {
            record->filler.Add(byte);
        }
        record->generation = g;
        // Layout: the generation in four little-endian bytes, then up to 64 pattern bytes. A size
        // of 4096 gives 68 bytes, a size of 10 gives 14.
        std::vector<u8> extra(4);
        StoreLittleEndian<u32>(extra.data(), g);
        extra.insert(extra.end(), pattern.begin(), pattern.begin() + (size < 64 ? size : 64));
        float progress = 0.0f;
        device.BeginSave(FiStorageDevice::kUserVolume, name, "icon/churn.ico", FiStorageDevice::kKindGame, record,
                         extra.data(), static_cast<u32>(extra.size()));
        // BeginSave was given pointers to record and extra, so both are kept until this call
        // returns. A status other than kSaveDone counts as a failure and ends the run.
        const u32 status = device.ContinueSave(progress);
        record->Destroy();
        if (status != FiStorageDevice::kSaveDone) {
            std::fprintf(stderr, "%s: generation %u could not be saved (status %u)\n", kProgram, g, status);
            return 1;
        }
        std::printf("saved %u\n", g);
        // Flushed at once, so the line is out even if the process is killed next. After a kill the
        // save should hold the last generation printed or the one after it.
        std::fflush(stdout);
    }
    return 0;
}

int Check(FiStorageDevice& device, const FcUnicodeString& name, const std::string& text)
{
    FiObject* object = nullptr;
    // Room for the 68 bytes that Write stores at most.
    u8 extra[128];
    u32 extraSize = 0;
    if (!device.Load(FiStorageDevice::kUserVolume, name, FiStorageDevice::kKindGame, object, extra, sizeof extra,
                     extraSize)) {
        // Damaged and absent are told apart, with the file at fault.
        const auto* console = CastObject<fcStorageDeviceXbox>(&device);
        // Another device class makes the cast null, and the error text may be empty; both cases
        // fall to the general message.
        if (console != nullptr && !console->GetLastLoadError().empty()) {
            std::fprintf(stderr, "%s: %s\n", kProgram, console->GetLastLoadError().c_str());
        } else {
            std::fprintf(stderr, "%s: the save \"%s\" does not load\n", kProgram, text.c_str());
        }
        return 1;
    }
    txChurnRecord* record = CastObject<txChurnRecord>(object);
    // The order matters: record is null if the save holds another class, and the four bytes may be
    // read only once extraSize covers them.
    bool sound = record != nullptr && extraSize >= 4 && LoadLittleEndian<u32>(extra) == record->generation;
    if (sound) {
        // The length comes from the loaded object, so check does not need the --size used for
        // writing.
        const std::vector<u8> pattern = Pattern(record->generation, record->filler.count);
        for (u32 i = 0; i < record->filler.count && sound; ++i) {
            sound = record->filler[i] == pattern[i];
        }
        // Skips the stored number: extra byte 4 belongs to pattern byte 0, and byte 67 to byte 63.
        for (u32 i = 4; i < extraSize && sound; ++i) {
            sound = extra[i] == pattern[i - 4];
        }
    }
    if (!sound) {
        std::fprintf(stderr, "%s: the save \"%s\" mixes generations or lost its pattern\n", kProgram, text.c_str());
    } else {
        std::printf("generation %u\n", record->generation);
    }
    // Destroys through object, because record is null when the class was not the expected one.
    object->Destroy();
    return sound ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    platform::ProgramOptions options(kProgram, kUsage, kAbout);
    // Parsed as u64 and cast to u32 further down; the upper limits given below all fit, so the
    // casts lose nothing.
    u64 start = 1;
    u64 count = 100;
    u64 size = 4096;
    auto number = [](u64& out, u64 lo, u64 hi) { return platform::ProgramOptions::WholeNumber(lo, hi, out); };
    options.AddValue("start", "G", "first generation written (default 1)", number(start, 0, 1000000000));
    options.AddValue("count", "N", "generations written (default 100)", number(count, 1, 1000000));
    options.AddValue("size", "BYTES", "pattern bytes in each save (default 4096)", number(size, 1, 1 << 24));
    options.AcceptPlatformSettings(platform::ProgramOptions::kFileSettings);
    if (!options.Parse(argc, argv)) {
        return options.ExitStatus();
    }
    const std::vector<std::string>& operands = options.Operands();
    if (operands.size() != 2 || (operands[0] != "write" && operands[0] != "check")) {
        return options.Refuse(operands.empty() ? "a command is wanted (write or check)"
                                               : "\"write NAME\" or \"check NAME\" is wanted");
    }
    // A save's name is what the player sees in the lists: never empty.
    if (operands[1].empty()) {
        return options.Refuse(operands[0] + " '': a save name of at least one character is wanted");
    }
    TcDeviceHolder<FiStorageDevice> device;
    if (!device.Create(kModule)) {
        std::fprintf(stderr, "%s: no storage device in module \"%s\"\n", kProgram, kModule);
        return 1;
    }
    const FcUnicodeString name = FcUnicodeString::FromString(FcString(operands[1].c_str()));
    const int status = operands[0] == "write"
                           ? Write(*device.Get(), name, static_cast<u32>(start), static_cast<u32>(count),
                                   static_cast<u32>(size))
                           : Check(*device.Get(), name, operands[1]);
    // Output that cannot be finished gives status 1 even when the command itself succeeded.
    if (!platform::FinishStandardOutput(kProgram)) {
        return 1;
    }
    return status;
}
