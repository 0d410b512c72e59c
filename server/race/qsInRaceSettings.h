#pragma once

// The options a player changes during a race: the in-race share of the
// profile's settings of one controller port.
struct qsInRaceSettings {
    bool vibration = true;
    bool camera_shake = true;
    float audio_levels_effects = 1.0f;
    float audio_levels_music = 1.0f;
    float audio_levels_speech = 1.0f;
};
