// gfxcheck: opens the console graphics device as the game does (by module
// name, the adapter's best mode), draws a generated card for a number of
// frames and, when asked, writes the last frame as a PNG file.
#include "core/files/FcHostFolderMount.h"
#include "core/files/FcMemoryInputFile.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "core/objectfile/FcXmlObjectReader.h"
#include "graphics/interfaces/FiGraphicsDevice.h"
#include "graphics/twod/FcFont.h"
#include "graphics/twod/FcPrimitiveBatch.h"
#include "graphics/twod/FcTextCard.h"
#include "graphics/xbox/device/FcPostCard.h"
#include "graphics/xbox/device/FcTestCard.h"
#include "graphics/xbox/device/fcGraphicsDeviceXbox.h"
#include "graphics/xbox/resources/fcModelPreview.h"
#include "graphics/xbox/resources/fiModelXbox.h"
#include "gui/qcGUIGalleryCard.h"
#include "platform/graphics/PngImage.h"
#include "services/resource/FiResource.h"
#include "platform/settings/ProgramOptions.h"
#include "services/device/TcDeviceHolder.h"
#include "services/resource/FcResourceClass.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Turns the options into one card kind, then takes the graphics device through Init, the choice of
// a mode, Open, a frame loop, Close and Shutdown. Once the device exists, errors are gathered in a
// status instead of returning, so that every path still passes through its share of the teardown.
// All cards share the same loop and differ only in what they load and draw. The picture is read
// back after the last frame and before the device closes, while the back buffer still exists.
constexpr const char* kProgram = "gfxcheck";
// Used both to create and to destroy the device; the two calls have to name the same module.
constexpr const char* kModule = "FGraphicsDeviceXbox";

const char* const kAbout =
    "Opens the graphics device (in a window when there is a display, else\n"
    "headless on the software renderer; the option --graphics chooses), picks the\n"
    "adapter's best 640-wide mode as the game does, draws a generated card for a\n"
    "number of frames and reports the frame rate. With --png the last frame is\n"
    "read back and written as a PNG image.\n"
    "\n"
    "Cards (--card): \"test\" colour bars, a grey ramp, a checkerboard, a gradient,\n"
    "the title-safe frame and a moving marker; \"text\" the fonts (alignments,\n"
    "scale, slant, colours, button markups, a language's accents) and the 2D\n"
    "batch's lists; \"post\" a scene through the end-of-frame chain (glow, glare,\n"
    "speed blur, defocus, exposure) with water drops, text over it. The text and\n"
    "post cards read the fonts and screen-effect textures of the content tree,\n"
    "the setting content-dir (by default the folder \"content\" beside the\n"
    "program's folder). \"gui\" the GUI's drawing helpers, a widget frame, its\n"
    "sprites, icons, every medal frame and two live blade previews, from the\n"
    "content tree as well.\n"
    "\n"
    "With --model FILE (a model object file, \".fab\" or \".xml\") the model is drawn\n"
    "instead of a card, the camera orbiting it once over the frames.\n";

// Returns the exit status as well as printing, so a caller can report and fail in one expression,
// by return or by storing it in status.
int Failure(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
    return 1;
}

// Model cannot be chosen with --card; only the --model option sets it.
enum class eCard { Test, Text, Post, Gui, Model };

// The model of an object file; null with the reason in error.
fiModelXbox* LoadModel(const std::string& path, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be opened";
        return nullptr;
    }
    // The extra parentheses round the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    FcMemoryInputFile file(bytes.data(), static_cast<u32>(bytes.size()));
    FsXmlLoadReport report;
    // The length is tested first because size() - 4 would wrap round for a shorter path. For
    // "a.xml", five characters, the comparison starts at index 1. It is case-sensitive, and every
    // other ending is read as a binary object.
    const bool text = path.size() >= 4 && path.compare(path.size() - 4, 4, ".xml") == 0;
    FiObject* object = text ? ReadXmlObject(FiObject::GetStaticClass(), &file, report)
                            : ReadBinaryObject(&file, FiObject::GetStaticClass(), report);
    fiModelXbox* model = CastObject<fiModelXbox>(object);
    // Null covers two cases that object tells apart: nothing was read, and the report says why, or
    // something was read that is not a model.
    if (model == nullptr) {
        error = path + ": " + (object == nullptr ? std::string(report.message.GetChars()) : "not a model");
        if (object != nullptr) {
            // The caller sees only null in this case, so the object has to be destroyed here or it
            // would leak.
            object->Destroy();
        }
    }
    return model;
}

// The display shows no alpha: the picture is written opaque.
void SetOpaque(platform::PngImage& image)
{
    for (std::uint32_t& pixel : image.argb) {
        // Sets the top byte and leaves the colour alone: 0x00123456 becomes 0xFF123456.
        pixel |= 0xFF000000u;
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::uint64_t frames = 60;
    std::string pngPath;
    eCard cardKind = eCard::Test;
    platform::ProgramOptions options(kProgram, "usage: gfxcheck [option...]", kAbout);
    options.AddValue("frames", "N", "frames to draw, 1 to 1000000 (default 60)",
                     platform::ProgramOptions::WholeNumber(1, 1000000, frames));
    options.AddValue("png", "FILE", "write the last frame to FILE as a PNG image",
                     platform::ProgramOptions::NonEmpty("a file name", pngPath));
    options.AddValue("card", "NAME", "the card to draw: test, text, post or gui (default test)",
                     [&](const std::string& value, std::string& why) {
                         if (value == "test") {
                             cardKind = eCard::Test;
                         } else if (value == "text") {
                             cardKind = eCard::Text;
                         } else if (value == "post") {
                             cardKind = eCard::Post;
                         } else if (value == "gui") {
                             cardKind = eCard::Gui;
                         } else {
                             why = "test, text, post or gui is wanted";
                             return false;
                         }
                         return true;
                     });
    std::string modelPath;
    options.AddValue("model", "FILE", "draw the model of this object file, orbiting it",
                     [&](const std::string& value, std::string& why) {
                         if (value.empty()) {
                             why = "a file name is wanted";
                             return false;
                         }
                         modelPath = value;
                         // This and the --card handler write the same variable, so the one that
                         // runs last decides what is drawn.
                         cardKind = eCard::Model;
                         return true;
                     });
    options.AcceptPlatformSettings(platform::ProgramOptions::kFileSettings |
                                   platform::ProgramOptions::kKernelSettings |
                                   platform::ProgramOptions::kGraphicsSettings);
    if (!options.Parse(argc, argv)) {
        return options.ExitStatus();
    }
    if (!options.Operands().empty()) {
        return options.Refuse("unexpected argument \"" + options.Operands().front() + "\"");
    }

    // Declared outside the condition so that it lives until main returns, past all loading and
    // drawing. The test card and a model do without it, so they also run where there is no content
    // tree.
    FcHostFolderMount content;
    if (cardKind == eCard::Text || cardKind == eCard::Post || cardKind == eCard::Gui) {
        FcString error;
        if (!content.MountToolContent(error)) {
            return Failure(error.GetChars());
        }
    }
    FiGraphicsDevice* device = CreateGraphicsDevice(kModule);
    auto* console = CastObject<fcGraphicsDeviceXbox>(device);
    // The cast gives null both when no device was made and when it is of another class; both end
    // the run with the same message.
    if (console == nullptr) {
        DestroyDevice(device, kModule);
        return Failure("no graphics device in the module \"" + std::string(kModule) + "\"");
    }
    int status = 0;
    FcTestCard testCard;
    FcTextCard textCard;
    qcGUIGalleryCard guiCard;
    // A failed Init skips Shutdown too, which stands at the end of the other branch, but
    // DestroyDevice is reached either way.
    if (!console->Init(nullptr)) {
        status = Failure("the graphics device cannot start: " + console->GetLastError());
    } else {
        const FcArray<qsAdapterInfo>& adapters = console->GetAdapterInfo();
        qsDisplayMode mode;
        if (adapters.count > 0) {
            console->SelectAdapter(adapters[0]);
        }
        // The count is tested first so that adapters[0] is never read from an empty list.
        const bool chosen = adapters.count > 0 && ChooseDisplayMode(adapters[0], mode);
        if (!(chosen && console->SetDisplayMode(mode))) {
            // Reached in three cases: there is no adapter, none of its modes was chosen, or the
            // device refused the chosen mode.
            console->UseDefaultDisplayMode();
        }
        // Filled in by a card's Load with the name of the resource that failed, for the messages
        // below.
        const char* missing = nullptr;
        if (!console->Open()) {
            status = Failure("the graphics device cannot open: " + console->GetLastError());
        } else if ((cardKind == eCard::Text || cardKind == eCard::Post) && !textCard.Load(missing)) {
            // Missing and damaged are told apart, with what is wrong.
            FsObjectLoadReport report;
            // Load gives only the name of the font, so the font is asked for once more, just to
            // obtain a report that says what went wrong.
            LoadResource(FcFont::GetStaticClass(), missing, report);
            status = Failure(report.status == FsObjectLoadReport::kNotFound
                                 ? std::string("the font \"") + missing + "\" is not in the content tree"
                                 : std::string("the font \"") + missing + "\" is damaged: " + report.message.GetChars());
            console->Close();
        } else if (cardKind == eCard::Gui && (SetApplicationGraphicsDevice(console), !guiCard.Load(missing))) {
            // The condition above has already made this the application's device, through the
            // comma operator, because that has to happen before guiCard.Load. It is undone here,
            // and what the card did load is released, before the device closes.
            SetApplicationGraphicsDevice(nullptr);
            guiCard.Release();
            status = Failure(std::string("the GUI's content \"") + missing + "\" is not in the content tree");
            console->Close();
        } else {
            SetApplicationGraphicsDevice(console);
            FcPrimitiveBatch::Get();
            if (cardKind == eCard::Post) {
                console->InitScreenEffects();
            }
            FcPostCard postCard;
            fiModelXbox* model = nullptr;
            if (cardKind == eCard::Model) {
                std::string error;
                model = LoadModel(modelPath, error);
                if (model == nullptr) {
                    // A model that fails to load does not leave the branch: with status set, the
                    // loop draws no frame, no picture is written and control runs on to the
                    // releases below.
                    status = Failure(error);
                }
            }
            fcModelPreview preview;
            // Started after all loading, so that the frame rate covers drawing only.
            const auto start = std::chrono::steady_clock::now();
            for (std::uint64_t frame = 0; frame < frames && status == 0; ++frame) {
                console->BeginFrame();
                bool drawn = false;
                switch (cardKind) {
                case eCard::Test:
                    drawn = testCard.Draw(*console, static_cast<u32>(frame));
                    break;
                case eCard::Text:
                    drawn = textCard.Draw(console->GetWidth(), console->GetHeight());
                    break;
                case eCard::Post:
                    // The order is the effect: the text goes over the finished scene, and is not
                    // tried when the scene fails.
                    drawn = postCard.Draw(*console) && textCard.DrawOverlay(console->GetWidth(), console->GetHeight());
                    break;
                case eCard::Gui:
                    drawn = guiCard.Draw(console->GetWidth(), console->GetHeight());
                    break;
                case eCard::Model:
                    // One turn is spread over all frames, starting at 0.6 radians. With 60 frames,
                    // frame 15 stands at 0.6 + 1.571 = 2.171 and frame 59 at about 6.778, one step
                    // short of the start, so the first view is not repeated.
                    drawn = model != nullptr &&
                            preview.SetCamera(*console, *model,
                                              0.6f + 6.2831853f * static_cast<float>(frame) / static_cast<float>(frames));
                    // Drawn only once the camera is set, since SetCamera can refuse.
                    if (drawn) {
                        preview.Draw(*console, *model, 0xFF183050u);
                    }
                    break;
                }
                if (!drawn) {
                    status = Failure("the card cannot be drawn");
                }
                // Reached after a failed draw as well, so that each BeginFrame has its EndFrame;
                // the loop condition then stops the run.
                console->EndFrame();
            }
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // Read from the device and not from the mode chosen above, which was not used if the
            // default was taken.
            const qsDisplayMode& shown = console->display_mode;
            // The rate is frames over seconds, so 60 frames in half a second show as 120.0; a
            // measured time of zero shows 0.0 instead of dividing by it.
            std::printf("%s: %s, %u x %u at %u Hz%s%s, %llu frames, %.1f frames a second\n", kProgram,
                        console->direct3d->GetBackendName(), shown.width, shown.height, shown.refresh_rate,
                        (shown.flags & qsDisplayMode::kWidescreen) ? ", widescreen" : "",
                        (shown.flags & qsDisplayMode::kProgressive) ? ", progressive" : "",
                        static_cast<unsigned long long>(frames), seconds > 0.0 ? frames / seconds : 0.0);
            if (status == 0 && !pngPath.empty()) {
                platform::PngImage image;
                image.width = shown.width;
                image.height = shown.height;
                std::string error;
                // Has to come before Close, while the device still holds the last frame.
                if (!console->GetPlatformDevice()->ReadColour(console->back_buffer, image.argb)) {
                    status = Failure(std::string("the frame cannot be read back from the \"") +
                                     console->direct3d->GetBackendName() + "\" backend");
                } else if (!(SetOpaque(image), image.Write(pngPath, error))) {
                    // The condition above makes the picture opaque first and then writes it; only
                    // the result of the writing decides whether this is reached.
                    status = Failure(error);
                }
            }
            // What the cards and the model hold is given back by hand while the device is open;
            // the cards themselves are destroyed only when main returns.
            guiCard.Release();
            if (model != nullptr) {
                model->Destroy();
            }
            // Cleared before the device closes, so that the application is not left pointing at a
            // closed one.
            SetApplicationGraphicsDevice(nullptr);
            testCard.Release();
            textCard.Release();
            console->Close();
        }
        console->Shutdown();
    }
    DestroyDevice(device, kModule);
    // The summary line is the run's report: a failed write fails the run.
    if (!platform::FinishStandardOutput(kProgram) && status == 0) {
        // Standard output is finished whatever happened before, as that call stands first in the
        // condition; an earlier failure keeps the status it set.
        status = 1;
    }
    return status;
}
