/*
 * Defines the class records that the two FC_DECLARE_CLASS test types need.
 */
#include "tests/client/InputTestSupport.h"

FC_DEFINE_MODULE(GetInputTestModule, "FInputTests")

FC_DEFINE_CLASS(tsListInputDevice, FiInputDevice, GetInputTestModule)
{
}

FC_DEFINE_CLASS(tsBindingController, qiInputController, GetInputTestModule)
{
}
