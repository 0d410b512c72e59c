/*
 * Defines the application module and registers the abstract base under FiObject.
 */
#include "core/app/FiApp.h"

FC_DEFINE_MODULE(GetAppModule, "FApp")

FC_DEFINE_ABSTRACT_CLASS(FiApp, FiObject, GetAppModule) {}
