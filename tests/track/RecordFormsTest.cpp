// The client track's records whose fields are listed once (FcRecordField.h):
// each goes out and comes back whole, through the same operations on both
// sides, in the number of bytes its stored form has.
#include "tests/support/RecordFormCheck.h"
#include "track/qsClientTrackStaticSound.h"

#include <gtest/gtest.h>

TEST(TrackRecordForms, EveryRecordRoundTrips)
{
    qsClientTrackStaticSound sound;
    sound.sound_name = FcString("waterfall");
    sound.bank_name = FcString("canyon");
    sound.position = {120, -4, 3000};
    sound.range = 85;
    const auto same = [](const qsClientTrackStaticSound& a, const qsClientTrackStaticSound& b) {
        return a.sound_name == b.sound_name && a.bank_name == b.bank_name && a.position == b.position &&
               a.range == b.range;
    };
    const tbRecordRow rows[] = {
        RecordRowWith(
            "qsClientTrackStaticSound", sound, 4 + 9 + 4 + 6 + 12 + 4,
            [](FiOutputArchive& a, const qsClientTrackStaticSound& v) { Write(a, v); },
            [](FiInputArchive& a, qsClientTrackStaticSound& v) { Read(a, v); }, same),
    };
    for (const tbRecordRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.check(), "");
    }
}
