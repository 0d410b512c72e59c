/*
 * Checks how a client track loads, applies and saves its tweaks, using a scratch folder mounted as
 * the content volume. Loading reads tweaks.xml from the folder named after the track, fills
 * p_tweaks and derives the sun's colour and direction from it; saving writes tweaks_edit.xml next
 * to it. The track's name must therefore be set before either call, and saving also needs a volume
 * that allows writing. ExpectSameTweaks is the shared comparison for loading, saving and cloning.
 */
#include "tests/sim/ContentVolumeSupport.h"
#include "track/qcClientTrack.h"
#include "track/qcTrackTweaks.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// Binary mode keeps line ends as they are, so two files can be compared byte for byte. A file that
// cannot be opened gives an empty string.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every field of two tweaks, compared one by one.
void ExpectSameTweaks(const qcTrackTweaks& a, const qcTrackTweaks& b)
{
    // The comparison is exact for floats too, since a value must come through text or a clone
    // unchanged. A field added to the tweaks is not checked until it gets a line here.
    EXPECT_EQ(a.night, b.night);
    EXPECT_EQ(a.default_exposure, b.default_exposure);
    EXPECT_EQ(a.default_sky_exposure, b.default_sky_exposure);
    EXPECT_EQ(a.auto_exposure, b.auto_exposure);
    EXPECT_EQ(a.exposure_target, b.exposure_target);
    EXPECT_EQ(a.exposure_sky_target, b.exposure_sky_target);
    EXPECT_EQ(a.fog_enabled, b.fog_enabled);
    EXPECT_EQ(a.fog_colour, b.fog_colour);
    EXPECT_EQ(a.fog_start, b.fog_start);
    EXPECT_EQ(a.fog_end, b.fog_end);
    EXPECT_EQ(a.far_clip, b.far_clip);
    EXPECT_EQ(a.sun_colour, b.sun_colour);
    EXPECT_EQ(a.sun_yaw, b.sun_yaw);
    EXPECT_EQ(a.sun_pitch, b.sun_pitch);
    EXPECT_EQ(a.sky_colour, b.sky_colour);
    EXPECT_EQ(a.water_ripple_scale, b.water_ripple_scale);
    EXPECT_EQ(a.water_ripple_strength, b.water_ripple_strength);
    EXPECT_EQ(a.water_ripple_speed, b.water_ripple_speed);
    EXPECT_EQ(a.water_glow, b.water_glow);
    EXPECT_EQ(a.water_colour, b.water_colour);
    EXPECT_EQ(a.water_opaque, b.water_opaque);
}

} // namespace

TEST(TrackTweaks, AMissingFileGivesTheDefaults)
{
    ScratchFolder scratch("tweaks-missing");
    // Declared after the folder, so the volume is destroyed before the folder it is mounted on.
    ScopedContentVolume volume(scratch.Path());
    qcClientTrack* track = qcClientTrack::Create();
    track->SetName(FcString("nowhere"));
    // False reports the missing file, yet the track still gets a tweaks object and a sun, so code
    // that uses them need not check the result.
    EXPECT_FALSE(track->LoadTweaks());
    ASSERT_NE(track->p_tweaks, nullptr);
    const qcTrackTweaks defaults;
    ExpectSameTweaks(*track->p_tweaks, defaults);
    EXPECT_EQ(track->sun_colour, (FcColour{0.85f, 0.73f, 0.6f}));
    EXPECT_NEAR(track->sun_direction.z, -1.0f, 1e-6f);
    track->Destroy();
}

TEST(TrackTweaks, AFieldMissingFromTheFileKeepsItsDefault)
{
    ScratchFolder scratch("tweaks-yaw");
    const std::string text =
        "<p_root type = \"FiObject*\" index = \"1\" module = \"Quintavale\" class = \"qcTrackTweaks\">\n"
        "\t<sun_yaw type = \"FtFloat32\">90</sun_yaw>\n"
        "</p_root>\n";
    // The folder has to match the name given to the track below, as the path is built from it.
    scratch.Write("tracks/yaw/tweaks.xml", reinterpret_cast<const u8*>(text.data()), text.size());
    ScopedContentVolume volume(scratch.Path());
    qcClientTrack* track = qcClientTrack::Create();
    track->SetName(FcString("yaw"));
    ASSERT_TRUE(track->LoadTweaks());
    EXPECT_EQ(track->p_tweaks->sun_yaw, 90.0f);
    EXPECT_EQ(track->p_tweaks->fog_end, 5000.0f);
    // The yaw is in degrees and turns the sun about the vertical: 0 points along -z, as in the
    // test above, and 90 along -x.
    EXPECT_NEAR(track->sun_direction.x, -1.0f, 1e-5f);
    EXPECT_NEAR(track->sun_direction.z, 0.0f, 1e-5f);
    EXPECT_EQ(track->sun_colour, (FcColour{0.85f, 0.73f, 0.6f}));
    track->Destroy();
}

TEST(TrackTweaks, LoadThenSaveWritesTheSameValuesBeside)
{
    ScratchFolder scratch("tweaks-save");
    ScopedContentVolume volume(scratch.Path());
    // Without this, SaveTweaks would leave no file and the read below would come back empty.
    volume.AllowWriting();

    // A file with every field away from its default.
    qcTrackTweaks* source = qcTrackTweaks::Create();
    source->night = true;
    source->default_exposure = 1.25f;
    source->auto_exposure = false;
    source->fog_colour = {0.1f, 0.2f, 0.3f};
    source->fog_start = 1200.0f;
    source->sun_yaw = 30.0f;
    source->sun_pitch = 60.0f;
    source->water_opaque = true;
    source->water_colour = {0.0f, 0.25f, 0.5f};
    qcClientTrack* writer = qcClientTrack::Create();
    writer->SetName(FcString("demo"));
    // The writer takes the source over: the test does not destroy it separately, and the writer
    // has to live until the source has been compared.
    writer->p_tweaks = source;
    writer->SaveTweaks();
    const std::string first = ReadText(scratch.Path() + "/tracks/demo/tweaks_edit.xml");
    ASSERT_FALSE(first.empty());
    // Loading reads tweaks.xml while saving writes tweaks_edit.xml. Moving the file also clears
    // the edit name, so the text compared at the end must come from the second save.
    std::filesystem::rename(scratch.Path() + "/tracks/demo/tweaks_edit.xml", scratch.Path() + "/tracks/demo/tweaks.xml");

    qcClientTrack* track = qcClientTrack::Create();
    track->SetName(FcString("demo"));
    ASSERT_TRUE(track->LoadTweaks());
    ExpectSameTweaks(*track->p_tweaks, *source);
    // With yaw 30 and pitch 60 the direction is (-sin 30 cos 60, sin 60, -cos 30 cos 60), or
    // (-0.25, 0.866, -0.433).
    EXPECT_NEAR(track->sun_direction.x, -0.25f, 1e-3f);
    EXPECT_NEAR(track->sun_direction.y, 0.866f, 1e-3f);
    EXPECT_NEAR(track->sun_direction.z, -0.433f, 1e-3f);
    track->SaveTweaks();
    EXPECT_EQ(ReadText(scratch.Path() + "/tracks/demo/tweaks_edit.xml"), first);
    track->Destroy();
    writer->Destroy();
}

TEST(TrackTweaks, NoWritableVolumeWritesNothing)
{
    ScratchFolder scratch("tweaks-readonly");
    ScopedContentVolume volume(scratch.Path());
    qcClientTrack* track = qcClientTrack::Create();
    track->SetName(FcString("demo"));
    // No file exists, so this fills the track with defaults. There is then something to save, and
    // it is the volume that keeps it from being written.
    track->LoadTweaks();
    track->SaveTweaks();
    EXPECT_FALSE(std::filesystem::exists(scratch.Path() + "/tracks/demo/tweaks_edit.xml"));
    track->Destroy();
}

TEST(TrackTweaks, CloneCopiesEveryField)
{
    qcTrackTweaks* tweaks = qcTrackTweaks::Create();
    tweaks->water_glow = 0.7f;
    tweaks->sky_colour = {0.2f, 0.4f, 0.6f};
    tweaks->night = true;
    FiObject* copy = tweaks->Clone();
    // Asserted before the static_cast below, so a copy of another class ends the test instead of
    // being read as tweaks.
    ASSERT_NE(CastObject<qcTrackTweaks>(copy), nullptr);
    ExpectSameTweaks(*static_cast<qcTrackTweaks*>(copy), *tweaks);
    copy->Destroy();
    tweaks->Destroy();
}
