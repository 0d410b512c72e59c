/*
 * Keeps one process-wide resolver and uses it to turn a race client into its voice session; until
 * SetResolver installs one, Of gives null.
 */
#include "server/race/qiVoiceSession.h"

namespace {

qiVoiceSession::Resolver s_resolver = nullptr;

}  // namespace

void qiVoiceSession::SetResolver(Resolver resolver)
{
    s_resolver = resolver;
}

qiVoiceSession::Resolver qiVoiceSession::GetResolver()
{
    return s_resolver;
}

qiVoiceSession* qiVoiceSession::Of(qcClient* client)
{
    return client != nullptr && s_resolver != nullptr ? s_resolver(client) : nullptr;
}
