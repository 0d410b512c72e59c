#pragma once

class FcString;

// An AI data file that is there but cannot be used: standard error says
// which file and why, and that the defaults stand in for it.
void WarnAIDataDefaults(const FcString& fileName, const FcString& reason);
