#include "tests/support/FieldTestObjects.h"

FC_DEFINE_CLASS(tFieldHolder, FiObject, GetCoreModule)
{
    FC_FIELD(flag);
    FC_FIELD(ratio);
    FC_FIELD(small);
    FC_FIELD(count);
    FC_FIELD(delta);
    FC_FIELD(label);
    FC_FIELD(position);
    FC_FIELD(tint);
    FC_FIELD(curve);
    FC_FIELD(unit);
    FC_FIELD(channel);
    FC_FIELD(p_link);
    FC_FIELD(links);
    FC_FIELD(bounds);
    FC_FIELD(weights);
    FC_FIELD_AS(mode, FtInt32);
}
