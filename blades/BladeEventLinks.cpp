/*
 * Holds the one set of event hooks that all callers share.
 */
#include "blades/BladeEventLinks.h"

sProxyEventLinks& ProxyEventLinks()
{
    static sProxyEventLinks s_links;
    return s_links;
}
