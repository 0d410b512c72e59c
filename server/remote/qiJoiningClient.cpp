/*
 * Keeps one byte for the whole program that tells whether a host has accepted this console.
 */
#include "server/remote/qiJoiningClient.h"

FC_DEFINE_ABSTRACT_CLASS(qiJoiningClient, qiClientConnection, GetGameModule) {}

u8 g_connectionEstablished = 0;

bool IsConnectionEstablished()
{
    return g_connectionEstablished != 0;
}

void SetConnectionEstablished(bool established)
{
    g_connectionEstablished = established ? 1 : 0;
}
