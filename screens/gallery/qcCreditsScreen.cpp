/*
 * Scrolls a text file's lines and pictures up the screen until the last has passed the top edge.
 * OnEnter loads the elements first, because the end position comes from their total height. Update
 * then lowers scroll_y and asks the GUI to pop the screen once it is past end_y, and Render lays
 * the elements out afresh from scroll_y each frame. TotalHeight and Render must give an element
 * the same height, or the screen would leave too early or too late.
 */
#include "screens/gallery/qcCreditsScreen.h"

#include "core/files/FcFileVolumeList.h"
#include "core/files/FiInputFile.h"
#include "core/string/FcUnicodeString.h"
#include "graphics/interfaces/FiTextureImage.h"
#include "graphics/twod/FcFont.h"
#include "gui/GuiDrawing.h"
#include "gui/PromptButtons.h"
#include "gui/qcGUI.h"
#include "gui/qsGameFonts.h"
#include "gui/qsScreenMetrics.h"
#include "screens/gallery/GallerySupport.h"
#include "services/resource/FiResource.h"
#include "services/sound/FcMusicPlayer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

FC_DEFINE_CLASS(qcCreditsScreen, qcScreenBase, GetGameModule) {}

using namespace GallerySupport;

namespace {

const float kWhite[3] = {1.0f, 1.0f, 1.0f};
const float kOrange[3] = {1.0f, 0.333333f, 0.00392157f};

// Turns the collected line into one element and empties it for the next. The star is cut off
// before the picture test, so "*<img>logo.fab" becomes a picture and its highlight is overwritten.
// An empty line becomes an empty plain element, which still takes a full line's height and so
// works as spacing.
void EndLine(std::string& line, FcArray<qsCreditElement>& out)
{
    qsCreditElement element;
    if (!line.empty() && line[0] == '*') {
        line.erase(0, 1);
        element.kind = qsCreditElement::kHighlighted;
    }
    if (line.compare(0, 5, "<img>") == 0) {
        element.kind = qsCreditElement::kPicture;
        element.picture = LoadResource(FiTextureImage::GetStaticClass(), line.c_str() + 5);
    } else {
        element.text = FcString(line.c_str());
    }
    out.Add(element);
    line.clear();
}

} // namespace

FiTextureImage* qsCreditElement::Picture() const
{
    return static_cast<FiTextureImage*>(picture.Get());
}

void qcCreditsScreen::ParseCredits(const u8* bytes, u32 size, FcArray<qsCreditElement>& out)
{
    std::string line;
    // Tells an unfinished last line from a finished one: "a", line feed, "b" gives two elements,
    // and a further line feed at the end does not add a third.
    bool open = false;
    for (u32 i = 0; i < size; ++i) {
        const u8 c = bytes[i];
        if (c == 0x0D || c == 0x0A) {
            // A carriage return with its line feed ends one line.
            if (c == 0x0D && i + 1 < size && bytes[i + 1] == 0x0A) {
                ++i;
            }
            EndLine(line, out);
            open = false;
        } else {
            // Set for dropped bytes too, so a last line made of nothing but those still yields an
            // empty element.
            open = true;
            if (c >= 0x20 && c <= 0x7F) {
                line.push_back(static_cast<char>(c));
            }
        }
    }
    if (open) {
        EndLine(line, out);
    }
}

void qcCreditsScreen::LoadCredits()
{
    // Emptied before anything can fail, so that each early return below leaves no lines rather
    // than those of an earlier load.
    elements = FcArray<qsCreditElement>();
    const FcString name = Localised("gui_credits_file");
    std::unique_ptr<FiInputFile> file(FcFileVolumeList::Instance().OpenRead(name));
    // Without lines the screen scrolls nothing and leaves as after the last.
    if (file == nullptr) {
        WarnContentUnusable(name.GetChars(), "missing", "the credits screen shows no lines");
        return;
    }
    const u32 size = file->GetSize();
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (size > kMaxFileSize) {
        const std::string why = "larger than " + std::to_string(kMaxFileSize) + " bytes; the credits screen shows no lines";
        WarnContentUnusable(name.GetChars(), "too large", why.c_str());
        return;
    }
    std::vector<u8> bytes(size);
    if (size != 0 && !file->Read(bytes.data(), size)) {
        WarnContentUnusable(name.GetChars(), "unreadable", "the credits screen shows no lines");
        return;
    }
    // The bytes are all in memory now, so the file is let go before ParseCredits starts loading
    // pictures.
    file.reset();
    if (size == 0) {
        WarnContentUnusable(name.GetChars(), "empty", "the credits screen shows no lines");
        return;
    }
    // Bytes that are no text are left out of the lines: said, with the
    // first one's line, so that a damaged file is not shown without a word.
    u32 junk = 0;
    u32 line = 1;
    u32 firstLine = 0;
    for (u32 i = 0; i < size; ++i) {
        const u8 c = bytes[i];
        // Counts line ends as ParseCredits does: a carriage return followed by a line feed is left
        // for the line feed to count, while a lone one counts itself. The reported number
        // therefore matches the parsed line.
        if (c == 0x0A || (c == 0x0D && (i + 1 >= size || bytes[i + 1] != 0x0A))) {
            ++line;
        } else if (c != 0x0D && (c < 0x20 || c >= 0x7F)) {
            // junk is still 0 at the first bad byte, so the line must be taken before the count
            // goes up; later bytes keep it.
            firstLine = junk == 0 ? line : firstLine;
            ++junk;
        }
    }
    if (junk != 0) {
        const std::string why = std::to_string(junk) + " bytes that are no text, the first on line " +
                                std::to_string(firstLine) + ", are left out";
        WarnContentUnusable(name.GetChars(), "damaged", why.c_str());
    }
    ParseCredits(bytes.data(), size, elements);
}

// Ten lines of 30 and a picture 200 high give 500. A picture that failed to load adds nothing, and
// without a font the lines add nothing either, just as Render skips them without moving down.
float qcCreditsScreen::TotalHeight() const
{
    FcFont* font = GetGameFonts().Get(2);
    const float lineHeight = font != nullptr ? font->line_spacing : 0.0f;
    float total = 0.0f;
    for (const qsCreditElement& e : elements) {
        if (e.kind == qsCreditElement::kPlain || e.kind == qsCreditElement::kHighlighted) {
            total += lineHeight;
        } else if (e.kind == qsCreditElement::kPicture && e.Picture() != nullptr) {
            total += static_cast<float>(e.Picture()->GetHeight());
        }
    }
    return total;
}

void qcCreditsScreen::OnEnter(qcGUIVideoQueue* videos)
{
    LoadCredits();
    // The first element starts right at the bottom edge. With 500 of elements on a screen 720
    // high, the scroll runs from 720 to -500, about 27 seconds at kScrollSpeed.
    scroll_y = static_cast<float>(qsScreenMetrics::Get().height);
    end_y = -TotalHeight();
    leaving = false;
    FcMusicPlayer::Get().Play(0, FcString("reridaruvavizi_racing_music"), FcString("audio/music"));
}

void qcCreditsScreen::OnLeave(qcGUIVideoQueue* videos)
{
    elements = FcArray<qsCreditElement>();
    RestoreGuiMusic();
}

void qcCreditsScreen::Update(float dt, int state, float fade)
{
    // Scaled by the frame's time, so the pace doesn't depend on the frame rate: a frame of 0.02
    // seconds moves the text by 0.9.
    scroll_y -= dt * kScrollSpeed;
    // The leave happens once, while the screen fades.
    if (!leaving && end_y > scroll_y) {
        leaving = true;
        end_y = 0.0f;
        if (p_gui != nullptr) {
            p_gui->PopScreen(false);
        }
    }
}

float qcCreditsScreen::ClearOfHint(float top, float height, float hintTop)
{
    // The gap between the element's foot and the hint's top: the credits
    // rise from behind the hint's rows and are never drawn below them, so
    // the hint stands still under the scroll rather than passing over it.
    const float gap = hintTop - (top + height);
    // With the hint's top at 600 and an element 30 high, a top of 570 gives 0, 564 gives a gap of
    // 6 and so 0.5, and 558 or less gives 1.
    return std::clamp(gap / kHintFadeRows, 0.0f, 1.0f);
}

void qcCreditsScreen::Render(float dt, int state, float fade)
{
    const qsScreenMetrics& metrics = qsScreenMetrics::Get();
    const float x = static_cast<float>(metrics.width) / 2.0f;
    float y = scroll_y;
    const float bottom = static_cast<float>(metrics.height);
    FcFont* font = GetGameFonts().Get(2);
    FcFont* hint = GetGameFonts().Get(3);
    // The hint stands on its own rows under the scroll: the lines and
    // pictures fade in as they rise above it, so no line is ever drawn
    // beside or below it.
    const float hintBottom = static_cast<float>(metrics.display_mode.safe_bottom) - 20.0f;
    // Takes the larger of the font's two measures. Without a hint font there are no rows to keep
    // clear, and the fade begins at hintBottom itself.
    const float hintTop = hintBottom - (hint != nullptr ? std::max(hint->height, hint->line_spacing) : 0.0f);
    for (const qsCreditElement& e : elements) {
        // y never decreases along the list, so once one element lies below the screen the rest do
        // too.
        if (y > bottom) {
            // Below the screen: nothing further shows this frame.
            break;
        }
        if (e.kind == qsCreditElement::kPicture) {
            if (FiTextureImage* picture = e.Picture()) {
                const float w = static_cast<float>(picture->GetWidth());
                const float h = static_cast<float>(picture->GetHeight());
                const float alpha = fade * ClearOfHint(y, h, hintTop);
                if (y + h >= 0.0f && alpha > 0.0f) {
                    DrawQuad(kWhite, x - w / 2.0f, y, w, h, alpha, picture);
                }
                // Added whether or not the picture was drawn, so that elements already above the
                // top edge still push the later ones to their places.
                y += h;
            }
            continue;
        }
        if (font == nullptr) {
            continue;
        }
        const float alpha = fade * ClearOfHint(y, font->line_spacing, hintTop);
        if (y + font->line_spacing >= 0.0f && alpha > 0.0f) {
            const float* colour = e.kind == qsCreditElement::kHighlighted ? kOrange : kWhite;
            // The font draws each text in the colour it holds when drawn.
            font->colour[0] = colour[0];
            font->colour[1] = colour[1];
            font->colour[2] = colour[2];
            font->colour[3] = alpha;
            // Overlong lines are cut before they are widened; the rest of such a line is not shown
            // or wrapped.
            const FcUnicodeString text = Wide(e.text.GetLength() > kTextLimit ? e.text.Left(kTextLimit) : e.text);
            font->DrawTextW(x, y, text.GetChars(), FcFont::kAlignCentre);
        }
        y += font->line_spacing;
    }
    if (hint != nullptr) {
        // Sets all four components, since the font keeps whatever colour it was last given.
        hint->colour[0] = hint->colour[1] = hint->colour[2] = 1.0f;
        hint->colour[3] = fade;
        const FcUnicodeString text = Wide(WithPromptButtonIcons(FcString("{a} ") + Localised("gui_back")));
        hint->DrawTextW(x, hintBottom, text.GetChars(), FcFont::kAlignCentre | FcFont::kAlignBottom);
    }
    FlushGameFonts(GetGameFonts());
}

int qcCreditsScreen::OnAccept(int controller, qsLocalPlayer* record)
{
    controller_index = controller;
    if (p_gui != nullptr) {
        p_gui->PopScreen(false);
    }
    return 1;
}

bool qcCreditsScreen::OnBack(int controller, qsLocalPlayer* record)
{
    if (p_gui != nullptr) {
        p_gui->PopScreen(false);
    }
    return true;
}
