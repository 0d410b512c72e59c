#include "server/remote/qiJoiningClient.h"

FC_DEFINE_ABSTRACT_CLASS(qiJoiningClient, qiClientConnection, GetGameModule) {}

namespace {

bool s_connectionEstablished = false;

}  // namespace

bool IsConnectionEstablished()
{
    return s_connectionEstablished;
}

void SetConnectionEstablished(bool established)
{
    s_connectionEstablished = established;
}
