/*
 * Builds a centre line out of pieces and answers where the track is at a distance along it. Each
 * straight or arc begins at the running end point and heading and moves them on, so the order of
 * the calls is the order round the lap. Hills are kept apart from the pieces and change only
 * height and slope. Evaluate needs at least one piece, and a total length above zero to wrap by.
 */
#include "tools/mkcontent/tracks/TrackLayout.h"

#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979f;

FcVector HeadingVector(float heading)
{
    return {std::sin(heading), 0.0f, std::cos(heading)};
}

FcVector Normalised(FcVector v)
{
    v.Normalise();
    return v;
}

}  // namespace

TrackLayout::Piece& TrackLayout::Append(float length)
{
    // The piece takes the end point and heading as they stand, so the callers must move them only
    // after this call.
    Piece piece{m_length, length, m_end, m_heading, 0.0f, 0.0f, 0.0f, 0.0f};
    m_length += length;
    return *m_pieces.Add(piece);
}

void TrackLayout::AddStraight(float length)
{
    Append(length);
    m_end += HeadingVector(m_heading) * length;
}

void TrackLayout::AddArc(float radius, float angle, float bank, float bankRamp)
{
    Piece& piece = Append(radius * std::fabs(angle));
    piece.radius = radius;
    piece.turn = angle;
    piece.bank = bank;
    piece.bankRamp = bankRamp;
    const float sign = angle > 0.0f ? 1.0f : -1.0f;
    // Both vectors point from the track to the arc's centre. From heading 0, a half turn to the
    // right on radius 240 gives (1, 0, 0) and (-1, 0, 0), so the end moves 480 units along x.
    const FcVector startSide{std::cos(m_heading) * sign, 0.0f, -std::sin(m_heading) * sign};
    const FcVector endSide{std::cos(m_heading + angle) * sign, 0.0f, -std::sin(m_heading + angle) * sign};
    m_end += (startSide - endSide) * radius;
    m_heading += angle;
}

void TrackLayout::AddHill(float start, float length, float height)
{
    m_hills.Add({start, length, height});
}

float TrackLayout::HeightAt(float distance, float& slope) const
{
    float height = 0.0f;
    slope = 0.0f;
    for (const Hill& hill : m_hills) {
        const float x = (distance - hill.start) / hill.length;
        if (x >= 0.0f && x < 1.0f) {
            // Height and slope are both zero at the ends, so the bump meets level ground without a
            // kink. For 16 units over 800, the height 200 units in is 8 and the slope about 0.063.
            // Overlapping hills add up.
            height += hill.height * 0.5f * (1.0f - std::cos(2.0f * kPi * x));
            slope += hill.height * 0.5f * std::sin(2.0f * kPi * x) * 2.0f * kPi / hill.length;
        }
    }
    return height;
}

TrackLayout::Frame TrackLayout::Evaluate(float distance) const
{
    // Wrap into the loop, then find the piece.
    distance = std::fmod(distance, m_length);
    // fmod keeps the sign: on a lap of 1000, -10 stays -10 and becomes 990 here.
    if (distance < 0.0f) {
        distance += m_length;
    }
    const Piece* piece = &m_pieces[0];
    for (const Piece& p : m_pieces) {
        if (p.start <= distance) {
            piece = &p;
        }
    }
    const float along = distance - piece->start;

    FcVector ground;
    float heading = piece->heading;
    float bank = 0.0f;
    FcVector toCentre;
    if (piece->radius == 0.0f) {
        ground = piece->origin + HeadingVector(heading) * along;
    } else {
        const float sign = piece->turn > 0.0f ? 1.0f : -1.0f;
        const float turned = along / piece->radius * sign;
        // The centre lies to the side the arc turns to.
        const FcVector startSide{std::cos(piece->heading) * sign, 0.0f, -std::sin(piece->heading) * sign};
        const FcVector centre = piece->origin + startSide * piece->radius;
        heading = piece->heading + turned;
        toCentre = {std::cos(heading) * sign, 0.0f, -std::sin(heading) * sign};
        ground = centre - toCentre * piece->radius;
        const float ramp = piece->bankRamp > 0.0f ? piece->bankRamp : 1.0f;
        // With a ramp of 80, a point 20 units from either end of the arc has a quarter of the
        // bank.
        const float ease = std::fmin(1.0f, std::fmin(along, piece->length - along) / ramp);
        bank = piece->bank * ease;
    }

    float slope;
    const float height = HeightAt(distance, slope);
    Frame frame;
    frame.position = {ground.x, height, ground.z};
    frame.forward = Normalised(HeadingVector(heading) + FcVector{0.0f, slope, 0.0f});
    FcVector up = FcVector{0.0f, std::cos(bank), 0.0f} + toCentre * std::sin(bank);
    // Taking out the part along forward keeps up at a right angle to a sloping floor.
    up = Normalised(up - frame.forward * frame.forward.Dot(up));
    frame.up = up;
    frame.side = Normalised(frame.forward.Cross(up));
    return frame;
}
