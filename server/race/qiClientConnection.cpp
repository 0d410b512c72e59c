/*
 * Registers the abstract connection interface with an empty body, so `state` is not listed as a
 * field.
 */
#include "server/race/qiClientConnection.h"

FC_DEFINE_ABSTRACT_CLASS(qiClientConnection, FiObject, GetGameModule) {}
