/*
 * Makes template bindings, which have a name and target but no control, and holds the shared empty
 * one.
 */
#include "client/input/qsControlBinding.h"

qsControlBinding qsControlBinding::Template(const char* name, u32 target)
{
    qsControlBinding binding;
    binding.control_name = FcString(name);
    binding.target = target;
    return binding;
}

const qsControlBinding& qsControlBinding::GetEmpty()
{
    static const qsControlBinding empty;
    return empty;
}
