#pragma once

// A championship of many events in a chain for the benchmarks: every event
// of two races, each after the first opened by the medal named in the event
// before it. Header only: every source file in bench/ is a benchmark program
// of its own.
#include "core/files/FcMemoryInputFile.h"
#include "screens/progress/qcProgress.h"

#include <string>

// Reads the chain into the championship table (emptied first).
inline void ReadChainedChampionship(int events, const char* type, const char* tracks[2], const char* medal)
{
    std::string text = "<championship>";
    for (int e = 0; e < events; ++e) {
        text += "<event id=\"e" + std::to_string(e) + "\"><type>" + type + "</type><track_list>"
                "<track laps=\"3\">" + tracks[0] + "</track><track laps=\"3\">" + tracks[1] + "</track></track_list>";
        if (e != 0) {
            text += std::string("<unlock_key><medal>") + medal + "</medal><prerequisite_id>e" +
                    std::to_string(e - 1) + "</prerequisite_id></unlock_key>";
        }
        text += "</event>";
    }
    text += "</championship>";
    qcProgress::ClearDefinitions();
    FcMemoryInputFile file(text.data(), static_cast<u32>(text.size()));
    qcProgress::ReadChampionshipDefinitions(file, "bench.xml");
}
