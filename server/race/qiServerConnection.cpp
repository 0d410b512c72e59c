/*
 * Registers the abstract server connection class with the object system, under FiObject.
 */
#include "server/race/qiServerConnection.h"

FC_DEFINE_ABSTRACT_CLASS(qiServerConnection, FiObject, GetGameModule) {}
