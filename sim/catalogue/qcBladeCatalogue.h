#pragma once

#include "core/CoreTypes.h"
#include "core/string/FcString.h"

class qcBladeSim;

// The twelve blades' simulation templates, loaded once, and the blade
// simulations made from them. A blade number (0 to 11) indexes the tables;
// it is the character's blade.
//
// The templates are read-only sources: a new simulation gets copies of the
// six statistics and the eight collision points of its template and nothing
// else. A template whose file is missing or unreadable is null, and a
// simulation made for it (or for a number outside 0 to 11) is a default,
// post-loaded one.
class qcBladeCatalogue {
public:
    static constexpr u32 kBladeCount = 12;

    qcBladeCatalogue() = default;
    qcBladeCatalogue(const qcBladeCatalogue&) = delete;
    qcBladeCatalogue& operator=(const qcBladeCatalogue&) = delete;

    // Whether a blade number names one of the twelve blades.
    static bool IsBladeNumber(u32 blade) { return blade < kBladeCount; }
    // The blade's folder name under "blades/" ("radazer" ...); null for a
    // number outside 0 to 11.
    static const char* GetBladeName(u32 blade);
    // "blades/<name>/<name>_sim.fab" and "blades/<name>/<name>_proxy.fab";
    // null for a number outside 0 to 11.
    static const char* GetSimulationFileName(u32 blade);
    static const char* GetProxyFileName(u32 blade);

    // Loads every template through the file-volume list, in blade order. The
    // first call on the catalogue does this; a later call replaces the
    // templates (nothing may hold a template pointer across it).
    void LoadBladeSimTemplates();

    // The template of a blade (read-only); null for a missing file or a
    // number outside 0 to 11.
    const qcBladeSim* GetTemplate(u32 blade) const;
    // Why the blade's template is null, naming its file: no such file, not
    // a sound object file, or a value the checks below refuse. Empty when it
    // loaded, and for a number outside 0 to 11.
    const FcString& GetLoadProblem(u32 blade) const;

    // The checks a template passes before it is taken (a file of either
    // form, whatever the notation of its numbers): the six statistics are
    // numbers from kMinStat to kMaxStat (Update limits most of them further,
    // to 0.5 to 2), there are at least eight collision points and each
    // coordinate is a number within kMaxHullCoordinate of the body's centre.
    // False with reason naming the field.
    static constexpr float kMinStat = 0.0f;
    static constexpr float kMaxStat = 100.0f;
    static constexpr float kMaxHullCoordinate = 1000.0f;
    static bool ValidateTemplate(const qcBladeSim& blade, FcString& reason);

    // A new blade simulation from the blade's template (the caller owns
    // it); null only when memory runs out.
    qcBladeSim* CreateBladeSim(u32 blade) const;
};

// The catalogue, made (and its templates loaded) on the first call.
qcBladeCatalogue& GetBladeSimTemplates();
