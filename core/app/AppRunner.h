#pragma once

#include "core/containers/FcArray.h"
#include "core/string/FcString.h"

class FiClass;

// The program entry's runner. A program that is an application has just
//
//     int main(int argc, char** argv) { return RunProgramMain(argc, argv); }
//
// and everything else comes from the classes that its build registers.

// Finds, creates, runs and destroys the application object. Candidates are
// the classes with a factory that derive from applicationBase (FiApp when
// null), and applicationBase itself when it has a factory (a program that
// names its application class exactly), walked from the head of the class list (newest first).
// Pass 1 creates each candidate in turn and keeps the first that answers
// IsMainApplication with true, destroying the others; pass 2, when pass 1
// kept nothing, keeps the first candidate that can be created. The kept
// application runs with args and is destroyed. Returns FiApp::Run's result,
// or -1 when no application object could be made.
s32 RunMainApplication(const FcArray<FcString>& args, FiClass* applicationBase = nullptr);

// Runs the application class of that exact name (it must strictly derive
// from FiApp) with args and destroys it. A module name is looked up among
// the module libraries (nothing is ever loaded) and released again. Returns
// FiApp::Run's result, or -1.
s32 RunApplicationByName(const char* moduleName, const char* className, const FcArray<FcString>& args);

// The body of an application program's main. The platform's settings
// (drive folders, language) are taken from the command line as options
// "--name VALUE" and -h/--help prints the help (usage, when given, heads it);
// the other arguments, in order, go to RunMainApplication. The exit status is
// the application's result when it lies in 0 to 255, else 1; 2 for a bad
// platform option; 1 when standard output could not be written. With no
// application class at all it reports that on standard error and gives 1.
int RunProgramMain(int argc, char** argv, FiClass* applicationBase = nullptr, const char* usage = nullptr);
