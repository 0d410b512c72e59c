#pragma once

class FcModule;

// "FParticle": emitters and their settings, the particle fields' settings
// and the settings of the particle renderables.
FcModule* FParticle();
