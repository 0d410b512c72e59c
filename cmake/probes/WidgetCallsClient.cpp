// A widget's call into the client session, which stands above the widgets:
// linked with the widgets' link set, it must leave the symbol undefined.
#include "client/session/qcClient.h"

int main()
{
    return static_cast<int>(qcClient::GetHudArtLoadCount());
}
